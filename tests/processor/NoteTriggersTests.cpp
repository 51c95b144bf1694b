// MIDI notes that engage ramps, at the processor: learnt from the next note-on in the
// host's MIDI, toggling or held, matched to the block, kept in the state.
#include "support/AllocationCounter.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** One block of 64 samples of 0.25 with the given MIDI; the level at its end. */
float blockWith (VintaroAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    auto block = makeStereoBuffer (64, [] (int, int) { return 0.25f; });
    p.processBlock (block, midi);
    return block.getSample (0, 63);
}

/** Two armed gains with instant fades: ×1.5 and ×2. */
std::unique_ptr<VintaroAudioProcessor> twoArmedGains()
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    for (const float gain : { 0.75f, 1.0f })
    {
        EXPECT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        const int i = p->getNumSlots() - 1;
        setPluginParameter (*p->getSlotInstance (i), 0, gain);
        p->setSlotFadeInMs (i, 0.0);
        p->setSlotFadeOutMs (i, 0.0);
        p->setSlotFadeEnabled (i, true);
    }
    return p;
}

const auto on = [] (int channel, int note) { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); };
const auto off = [] (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); };
} // namespace

TEST (NoteTriggers, ALearntNoteTogglesOrHoldsItsSlotInTheBlockItArrives)
{
    auto p = twoArmedGains();
    EXPECT_FLOAT_EQ (blockWith (*p, {}), 0.25f);

    // Learning: the press only teaches (any channel), and is shown as the user reads notes.
    p->learnNote (0);
    EXPECT_TRUE (p->isLearningNote (0));
    EXPECT_FLOAT_EQ (blockWith (*p, { juce::MidiMessage::controllerEvent (1, 64, 127), on (3, 60) }), 0.25f);
    EXPECT_FALSE (p->isLearningNote (0));
    EXPECT_EQ (p->getNoteTrigger (0).note, 60);
    EXPECT_EQ (p->getNoteTrigger (0).describe(), juce::String::fromUTF8 (u8"C3 / 通道 3"));

    p->learnNote (1);
    blockWith (*p, { on (2, 62) });
    p->setNoteMomentary (1, true);

    const struct
    {
        const char* what;
        std::initializer_list<juce::MidiMessage> midi;
        float level;
    } steps[] = {
        { "toggled on", { on (3, 60) }, 0.375f },
        { "its release changes nothing", { off (3, 60) }, 0.375f },
        { "another channel is another trigger", { on (1, 60), on (4, 62) }, 0.375f },
        { "held on", { on (2, 62) }, 0.75f },
        { "a note-on of velocity 0 is a release", { juce::MidiMessage::noteOn (2, 62, (juce::uint8) 0) }, 0.375f },
        { "toggled off and held again in one block", { on (3, 60), on (2, 62) }, 0.5f },
        { "released", { off (2, 62) }, 0.25f },
    };
    for (const auto& step : steps)
        EXPECT_FLOAT_EQ (blockWith (*p, step.midi), step.level) << step.what;

    // The triggers travel with the state; a cleared one is gone.
    p->clearNoteTrigger (0);
    EXPECT_FALSE (p->getNoteTrigger (0).isSet());
    EXPECT_FLOAT_EQ (blockWith (*p, { on (3, 60) }), 0.25f);
    auto copy = makeTestProcessor();
    restoreXml (*copy, savedState (*p)->toString());
    EXPECT_FALSE (copy->getNoteTrigger (0).isSet());
    EXPECT_EQ (copy->getNoteTrigger (1).note, 62);
    EXPECT_EQ (copy->getNoteTrigger (1).channel, 2);
    EXPECT_TRUE (copy->getNoteTrigger (1).momentary);
}

TEST (NoteTriggers, MatchingAllocatesNothingAndSkipsSystemMessages)
{
    auto p = twoArmedGains();
    p->learnNote (0);
    blockWith (*p, { on (1, 40) });
    const juce::uint8 sysex[300] = {};
    size_t allocations = 0;
    // The first two blocks let the framework's hosting grow its event lists for the hosted
    // plug-ins (once per plug-in, as with any MIDI); the rest must not allocate.
    for (int b = -2; b < 32; ++b)
    {
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 0);
        midi.addEvent (on (1, 40), 1);
        midi.addEvent (off (1, 40), 2);
        auto buffer = makeStereoBuffer (64, [] (int, int) { return 0.25f; });
        AllocationCounter counter;
        p->processBlock (buffer, midi);
        allocations += b >= 0 ? counter.count() : 0;
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_FALSE (p->isSlotRampEngaged (0)); // 34 toggles
}

TEST (NoteTriggers, RemovingASlotThatLearnsEndsItsLearnSoTheNextNoteStillPlays)
{
    auto p = twoArmedGains();
    p->learnNote (1);
    blockWith (*p, { on (1, 60) });
    ASSERT_EQ (p->getNoteTrigger (1).note, 60);

    // The first slot starts learning and is removed before any note comes.
    p->learnNote (0);
    p->removeSlot (0);
    EXPECT_FALSE (p->isLearningNote (0));
    EXPECT_FLOAT_EQ (blockWith (*p, { on (1, 60) }), 0.5f); // the gain's note engages it, not a learn
    EXPECT_EQ (p->getNoteTrigger (0).note, 60);
}
