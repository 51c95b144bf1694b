// The built "Vintaro 1.2.vst3" hosted through the framework's VST3 hosting while a host does
// what hosts do all day: activate it from a thread of its own, restore states into a live
// instance, keep its audio running meanwhile.
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/processor/SessionState.h"
#include "support/HostedVintaro.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
/** A state made in-process, wrapped as the framework's hosting keeps it. */
juce::MemoryBlock hostedStateOf (const std::function<void (VintaroAudioProcessor&)>& setUp)
{
    return TestPlugins::wrapForHost (HostedVintaro::stateOf (setUp));
}

juce::StringArray slotNamesIn (juce::AudioPluginInstance& vintaro)
{
    juce::MemoryBlock saved;
    vintaro.getStateInformation (saved);
    juce::StringArray names;
    if (const auto state = HostedVintaro::stateInside (saved))
        for (auto* slot : state->getChildWithTagNameIterator ("ChainSlot"))
            names.add (slot->getStringAttribute ("displayName"));
    return names;
}

/** Runs work on a thread of its own while this (the host's UI) thread serves the framework's
    messages. A host thread that does not end in time means the host hung, and then this thread
    may be stuck too (inside the framework's message lock): a watchdog ends the test program, as
    a frozen host would have to be ended. */
void runAsHostThread (const std::function<void()>& work, int timeoutMs)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });
    std::thread watchdog ([&] {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done.load() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);
        if (! done.load())
        {
            std::fprintf (stderr, "the host's thread hung: ending the test program\n");
            std::_Exit (3);
        }
    });
    pumpMessagesUntil ([&] { return done.load(); }, timeoutMs + 1000);
    host.join();
    watchdog.join();
}
} // namespace

TEST (HostedRestore, AHostThreadActivatingInALoopWhileTheStateRefreshesNeverHangs)
{
    // Large states keep the plug-in's message thread saving for a while at every refresh; a
    // ramp toggled from the host marks the state for one.
    const auto state = hostedStateOf ([] (VintaroAudioProcessor& maker) {
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestBigState")));
            setPluginParameter (*maker.getSlotInstance (i), 0, 0.1f * (float) (i + 1));
        }
        maker.setSlotFadeInMs (0, 0.0);
        maker.setSlotFadeEnabled (0, true);
    });
    auto vintaro = HostedVintaro::load();
    ASSERT_NE (vintaro, nullptr);
    vintaro->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (slotNamesIn (*vintaro).size(), 4);

    int rounds = 0;
    runAsHostThread (
        [&] {
            auto& ramp1 = *vintaro->getParameters()[0];
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer (2, 128);
            const auto end = juce::Time::getMillisecondCounter() + 8000;
            while (rounds < 40 && juce::Time::getMillisecondCounter() < end)
            {
                vintaro->prepareToPlay (rounds % 2 == 0 ? 48000.0 : 44100.0, 128);
                for (int b = 0; b < 4; ++b)
                {
                    ramp1.setValue (b % 2 == 0 ? 1.0f : 0.0f);
                    buffer.clear();
                    vintaro->processBlock (buffer, midi);
                }
                vintaro->releaseResources();
                ++rounds;
            }
        },
        60000);
    // Where the host's thread holds its own message thread meanwhile (the framework's hosting
    // does, and on Windows it is the plug-in's too), each activation waits its bounded time.
    EXPECT_GE (rounds, 3);
    EXPECT_EQ (slotNamesIn (*vintaro).size(), 4); // nothing lost on the way
}

/** A block that took longer had waited for a plug-in's loading or its state. Under
    ThreadSanitizer one block of the first restore takes about a second whatever the chain
    (the sanitizer's own pause; natively the longest block stays far below a millisecond). */
#if defined(__SANITIZE_THREAD__)
constexpr double lateBlockMs = 2000.0;
#else
constexpr double lateBlockMs = 50.0;
#endif

TEST (HostedRestore, ARestoreReplacesTheChainWhileTheAudioRunsWithoutAClickOrALateBlock)
{
    // Gain 2 × p: state A turns 0.25 into 0.4, state B into 0.125.
    const auto chainWithGain = [] (float p, const juce::String& name) {
        return hostedStateOf ([p, name] (VintaroAudioProcessor& maker) {
            ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
            setPluginParameter (*maker.getSlotInstance (0), 0, p);
            maker.setSlotDisplayName (0, name);
        });
    };
    const auto stateA = chainWithGain (0.8f, "A");
    const auto stateB = chainWithGain (0.25f, "B");

    auto vintaro = HostedVintaro::load();
    ASSERT_NE (vintaro, nullptr);
    vintaro->prepareToPlay (48000.0, 128);

    std::atomic<bool> done { false }, measuring { false };
    std::atomic<float> lastOut { 0.0f };
    float largestStep = 0.0f;
    double longestBlockMs = 0.0;
    int blocks = 0;
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 128);
        float previous = 0.25f;
        while (! done.load())
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 128);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            vintaro->processBlock (buffer, midi);
            longestBlockMs = juce::jmax (longestBlockMs, juce::Time::getMillisecondCounterHiRes() - start);
            for (int s = 0; s < 128; ++s)
            {
                if (measuring.load())
                    largestStep = juce::jmax (largestStep, std::abs (buffer.getSample (0, s) - previous));
                previous = buffer.getSample (0, s);
            }
            lastOut = previous;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    const auto restoreAndSettle = [&] (const juce::MemoryBlock& state, float expectedOut) {
        vintaro->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (lastOut.load() - expectedOut) < 1.0e-4f; }, 10000))
            << "out " << lastOut.load() << ", wanted " << expectedOut;
    };
    // Into the empty chain, as a project opens: from the first sample. Then into a chain that
    // plays, three times the same state as hosts do for undo and A/B comparison.
    restoreAndSettle (stateA, 0.4f);
    measuring = true;
    for (int i = 0; i < 2; ++i)
        restoreAndSettle (stateA, 0.4f);
    EXPECT_EQ (slotNamesIn (*vintaro), juce::StringArray ("A"));
    restoreAndSettle (stateB, 0.125f);
    restoreAndSettle (stateA, 0.4f);
    restoreAndSettle (stateB, 0.125f);
    done = true;
    audio.join();

    EXPECT_EQ (slotNamesIn (*vintaro), juce::StringArray ("B"));
    EXPECT_GT (blocks, 20);
    // A 10 ms crossfade moves 0.275 by well under 0.002 a sample; a jump would be the whole step.
    EXPECT_LT (largestStep, 0.01f);
    // Plug-ins are loaded and given their states off the audio thread.
    EXPECT_LT (longestBlockMs, lateBlockMs);
    vintaro->releaseResources();
}

TEST (HostedRestore, AChainPresetHandedOverAsTheHostsStateIsThatChainAndTheInstanceKeepsItsUid)
{
    // The chain as the editor saves it into a preset file.
    juce::TemporaryFile presetFile (ChainPresetFile::extension);
    VintaroAudioProcessor maker;
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*maker.getSlotInstance (0), 0, 0.8f);
    maker.setSlotDisplayName (0, "A");
    maker.setSlotFadeEnabled (0, true);
    maker.triggerRamp (0, true);
    ASSERT_TRUE (maker.saveChainPreset (presetFile.getFile()));
    const auto preset = ChainPresetFile::read (presetFile.getFile());
    ASSERT_NE (preset, nullptr);

    auto vintaro = HostedVintaro::load();
    ASSERT_NE (vintaro, nullptr);
    const auto savedByHost = [&] {
        juce::MemoryBlock saved;
        vintaro->getStateInformation (saved);
        return HostedVintaro::stateInside (saved);
    };
    const auto ownUid = savedByHost()->getIntAttribute ("instUid");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*preset, block);
    const auto hosted = TestPlugins::wrapForHost (block);
    vintaro->setStateInformation (hosted.getData(), (int) hosted.getSize());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return slotNamesIn (*vintaro) == juce::StringArray ("A"); }));

    const auto state = savedByHost();
    EXPECT_EQ (state->getIntAttribute ("instUid"), ownUid);
    const auto text = [] (const juce::XmlElement& e) { return e.toString (juce::XmlElement::TextFormat().singleLine()); };
    EXPECT_EQ (text (*SessionState::chainOnly (*state)), text (*preset));

    // The same sound: the engaged slot doubles 0.8 into ×1.6.
    vintaro->prepareToPlay (48000.0, 256);
    maker.prepareToPlay (48000.0, 256);
    const auto expected = processConstant (maker, 2048, 256, 0.25f, 0.125f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int start = 0; start < 2048; start += 256)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, 256);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), 0.125f, 256);
        vintaro->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 256; ++s)
                ASSERT_FLOAT_EQ (buffer.getSample (c, s), expected.getSample (c, start + s)) << c << "/" << start + s;
    }
    EXPECT_NEAR (expected.getSample (0, 2047), 0.4f, 1.0e-5f);
    vintaro->releaseResources();
}

TEST (HostedRestore, AProjectReopenedThroughTheHostKeepsTheChainPresetItsChainCameFrom)
{
    juce::TemporaryFile presetFile (ChainPresetFile::extension);
    const auto state = HostedVintaro::stateOf ([&] (VintaroAudioProcessor& p) {
        ASSERT_TRUE (p.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        p.setSlotDisplayName (0, "A");
        ASSERT_TRUE (p.saveChainPreset (presetFile.getFile()));
    });
    const auto saved = SessionState::readStateBlock (state.getData(), (int) state.getSize());
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->getStringAttribute ("chainPresetName"), presetFile.getFile().getFileNameWithoutExtension());

    auto vintaro = HostedVintaro::load();
    ASSERT_NE (vintaro, nullptr);
    const auto hosted = TestPlugins::wrapForHost (state);
    vintaro->setStateInformation (hosted.getData(), (int) hosted.getSize());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return slotNamesIn (*vintaro) == juce::StringArray ("A"); }));

    juce::MemoryBlock again;
    vintaro->getStateInformation (again);
    const auto reopened = HostedVintaro::stateInside (again);
    ASSERT_NE (reopened, nullptr);
    for (auto* name : { "chainPresetName", "chainPresetDigest" })
        EXPECT_EQ (reopened->getStringAttribute (name), saved->getStringAttribute (name)) << name;
}
