// The host's bypass and the chain's tail as a host sees them: the built plug-in loaded through
// the framework's VST3 hosting, its bypass switched through the parameter a host switches.
#include "support/HostedVintaro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
/** Hosts Vintaro at 48 kHz with the state of an in-process chain that setUp filled. */
std::unique_ptr<juce::AudioPluginInstance> hostChain (const std::function<void (VintaroAudioProcessor&)>& setUp,
                                                      int blockSize = 128)
{
    const auto state = TestPlugins::wrapForHost (HostedVintaro::stateOf (setUp));
    auto vintaro = HostedVintaro::load (blockSize);
    if (vintaro != nullptr)
    {
        vintaro->setStateInformation (state.getData(), (int) state.getSize());
        vintaro->prepareToPlay (48000.0, blockSize);
    }
    return vintaro;
}

/** The latency fixture, delay samples late, with an echo (its tail) that many samples after. */
void latent (VintaroAudioProcessor& maker, int delay, int echo = 0)
{
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
    auto& instance = *maker.getSlotInstance (maker.getNumSlots() - 1);
    setPluginParameter (instance, 0, (float) delay / 1000.0f);
    setPluginParameter (instance, 2, (float) echo / 1000.0f);
}
} // namespace

TEST (HostBypass, BypassingKeepsTheSignalAsLateAsTheReportedLatencyWithNoStepAtAnyChange)
{
    auto vintaro = hostChain ([] (VintaroAudioProcessor& maker) { latent (maker, 55); });
    ASSERT_NE (vintaro, nullptr);
    auto* bypass = vintaro->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // On, off and on again, at block starts and mid-crossfade: every sample is the input of
    // 55 samples before, bypassed or not, as the host compensates 55 (told once the host lends
    // its thread, which in-process Linux hosting does only with an editor open).
    const std::set<int> changes { 8, 16, 17, 30 };
    juce::MidiBuffer midi;
    int position = 0;
    bool bypassed = false;
    for (int block = 0; block < 40; ++block, position += 128)
    {
        if (changes.count (block) > 0)
        {
            bypassed = ! bypassed;
            bypass->setValue (bypassed ? 1.0f : 0.0f);
        }
        auto buffer = makeStereoBuffer (128, [&] (int c, int s) { return testSignal (c, position + s); });
        vintaro->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 128; ++s)
            {
                const int source = position + s - 55;
                ASSERT_NEAR (buffer.getSample (c, s), source >= 0 ? testSignal (c, source) : 0.0f, 1.0e-6f)
                    << "sample " << position + s << " channel " << c << (bypassed ? ", bypassed" : "");
            }
    }
    vintaro->releaseResources();
}

TEST (HostBypass, NotesAndRampsGoOnWhileBypassedSoAMomentaryNoteReleasedMeanwhileLetsGo)
{
    // An armed gain (× 1.5) on note 48, held only while the note is down, on ramp 1.
    auto vintaro = hostChain ([] (VintaroAudioProcessor& maker) {
        ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*maker.getSlotInstance (0), 0, 0.75f);
        maker.setSlotFadeInMs (0, 0.0);
        maker.setSlotFadeOutMs (0, 0.0);
        maker.setSlotFadeEnabled (0, true);
        maker.prepareToPlay (48000.0, 128);
        maker.learnNote (0);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90), 0);
        auto block = makeStereoBuffer (128, [] (int, int) { return 0.0f; });
        maker.processBlock (block, midi);
        maker.setNoteMomentary (0, true);
        ASSERT_TRUE (maker.getNoteTrigger (0).momentary);
    });
    ASSERT_NE (vintaro, nullptr);
    auto& bypass = *vintaro->getBypassParameter();
    auto& ramp1 = *vintaro->getParameters()[0];

    // The level after the bypass's crossfade (10 ms), the unbypassed chain's when not bypassed.
    const auto levelAfter = [&] (std::initializer_list<juce::MidiMessage> messages, bool bypassed) {
        bypass.setValue (bypassed ? 1.0f : 0.0f);
        float level = 0.0f;
        for (int b = 0; b < 6; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (const auto& m : messages)
                    midi.addEvent (m, 0);
            auto buffer = makeStereoBuffer (128, [] (int, int) { return 0.25f; });
            vintaro->processBlock (buffer, midi);
            level = buffer.getSample (0, 127);
        }
        return level;
    };
    // The host's ramp engages and lets go while bypassed: heard the moment the bypass ends.
    EXPECT_FLOAT_EQ (levelAfter ({}, true), 0.25f);
    ramp1.setValue (1.0f);
    EXPECT_FLOAT_EQ (levelAfter ({}, true), 0.25f);
    EXPECT_FLOAT_EQ (levelAfter ({}, false), 0.375f);
    EXPECT_FLOAT_EQ (levelAfter ({}, true), 0.25f);
    ramp1.setValue (0.0f);
    EXPECT_FLOAT_EQ (levelAfter ({}, true), 0.25f);
    EXPECT_FLOAT_EQ (levelAfter ({}, false), 0.25f);

    EXPECT_FLOAT_EQ (levelAfter ({ juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) }, false), 0.375f);
    EXPECT_FLOAT_EQ (levelAfter ({ juce::MidiMessage::noteOff (1, 48) }, true), 0.25f); // released, bypassed
    EXPECT_FLOAT_EQ (levelAfter ({}, false), 0.25f) << "the note was let go while bypassed";
    vintaro->releaseResources();
}

TEST (HostBypass, TheHostIsToldTheChainsTailTheSumOfItsSlotsOrInfinite)
{
    struct Case
    {
        const char* name;
        std::function<void (VintaroAudioProcessor&)> setUp;
        double seconds;
    };
    const double infinite = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "empty chain", [] (VintaroAudioProcessor&) {}, 0.0 },
        { "a 480-sample echo", [] (auto& maker) { latent (maker, 0, 480); }, 0.01 },
        { "two echoes in series", [] (auto& maker) { latent (maker, 0, 480); latent (maker, 100, 960); }, 0.03 },
        { "a switched-off slot counts for nothing", [] (auto& maker) { latent (maker, 0, 480); latent (maker, 0, 960); maker.setSlotEnabled (1, false); }, 0.01 },
        { "an infinite tail", [] (auto& maker) { latent (maker, 0, 480); latent (maker, 0, 1000); }, infinite },
    };
    for (const auto& c : cases)
    {
        auto vintaro = hostChain (c.setUp);
        ASSERT_NE (vintaro, nullptr) << c.name;
        if (std::isinf (c.seconds))
            EXPECT_TRUE (std::isinf (vintaro->getTailLengthSeconds())) << c.name;
        else
            EXPECT_NEAR (vintaro->getTailLengthSeconds(), c.seconds, 1.0 / 48000.0) << c.name;
        vintaro->releaseResources();
    }
}
