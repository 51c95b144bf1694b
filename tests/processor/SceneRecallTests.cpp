// Scenes at the processor: stored from the armed slots and the macros, recalled through each
// slot's own ramp while the macros glide, by a click, a note or a request the next block takes.
#include "plugin/processor/SceneControl.h"
#include "plugin/triggers/RampBindings.h"
#include "support/AllocationCounter.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr int recallBlockSize = 48; // 1 ms at 48 kHz

/** Knob (×2·value, moved by macro 1 over its full range), then two armed gains: ×1.5 with
    10 ms fades and ×2 fading in over 20 ms, out over 40 ms. */
std::unique_ptr<VintaroAudioProcessor> recallChain()
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, recallBlockSize);
    EXPECT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
    EXPECT_TRUE (p->getMacroMappings().add (p->getSlotUid (0), 1, "0"));
    const struct { float gain; double in, out; } gains[] = { { 0.75f, 10.0, 10.0 }, { 1.0f, 20.0, 40.0 } };
    for (const auto& g : gains)
    {
        EXPECT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        const int i = p->getNumSlots() - 1;
        setPluginParameter (*p->getSlotInstance (i), 0, g.gain);
        p->setSlotFadeInMs (i, g.in);
        p->setSlotFadeOutMs (i, g.out);
        p->setSlotFadeEnabled (i, true);
    }
    return p;
}

/** One 1 ms block of 0.25 with the given MIDI; the level at its end. */
float recallBlock (VintaroAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages = {})
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    auto buffer = makeStereoBuffer (recallBlockSize, [] (int, int) { return 0.25f; });
    p.processBlock (buffer, midi);
    return buffer.getSample (0, recallBlockSize - 1);
}

void recallBlocks (VintaroAudioProcessor& p, int count)
{
    for (int b = 0; b < count; ++b)
        recallBlock (p);
}

void setRecallMacro (VintaroAudioProcessor& p, int number, float value)
{
    p.getHostParameters().macroParameter (number).setValueNotifyingHost (value);
    recallBlock (p);
}

float knobValue (VintaroAudioProcessor& p) { return p.getSlotInstance (0)->getParameters()[0]->getValue(); }

/** Scene 1: ×1.5 on, ×2 off, macro 0.5 (heard: 0.375). Scene 2: ×1.5 off, ×2 on, macro 0.25,
    gliding over 100 ms (heard: 0.25). The chain is left in scene 2's state. */
void storeTwoScenes (VintaroAudioProcessor& p)
{
    auto& scenes = p.getScenes();
    p.triggerRamp (1, true);
    setRecallMacro (p, 1, 0.5f);
    recallBlocks (p, 50);
    scenes.store (1);
    p.triggerRamp (1, false);
    p.triggerRamp (2, true);
    setRecallMacro (p, 1, 0.25f);
    recallBlocks (p, 50);
    scenes.store (2);
    scenes.setTransitionMs (2, 100.0);
}
} // namespace

TEST (SceneRecall, EachArmedSlotRampsWithItsOwnFadeTimesWhileTheMacrosGlideOverTheSceneTime)
{
    auto p = recallChain();
    storeTwoScenes (*p);
    EXPECT_NEAR (recallBlock (*p), 0.25f, 1.0e-5f);

    p->getScenes().recall (1); // no transition time: the macro is there with the first block
    EXPECT_EQ (p->getScenes().getRecalled(), 1);
    recallBlock (*p);
    EXPECT_FLOAT_EQ (knobValue (*p), 0.5f);
    recallBlocks (*p, 4); // 5 ms: ×1.5 half in (10 ms), ×2 one eighth out (40 ms)
    EXPECT_NEAR (p->getSlotCurrentMix (1), 0.5f, 0.03f);
    EXPECT_NEAR (p->getSlotCurrentMix (2), 0.875f, 0.03f);
    recallBlocks (*p, 40);
    EXPECT_FLOAT_EQ (p->getSlotCurrentMix (1), 1.0f);
    EXPECT_FLOAT_EQ (p->getSlotCurrentMix (2), 0.0f);
    EXPECT_NEAR (recallBlock (*p), 0.375f, 1.0e-5f);

    p->getScenes().recall (2);
    recallBlocks (*p, 50);
    EXPECT_NEAR (knobValue (*p), 0.375f, 0.01f); // half way from 0.5 to 0.25
    EXPECT_NEAR (p->getHostParameters().macroParameter (1).get(), 0.375f, 0.01f); // the host sees it move
    recallBlocks (*p, 50);
    EXPECT_FLOAT_EQ (knobValue (*p), 0.25f);
    EXPECT_NEAR (recallBlock (*p), 0.25f, 1.0e-5f);
}

TEST (SceneRecall, ASlotTheSceneDoesNotKnowOrNoLongerArmedIsLeftAloneAndAnEmptySceneDoesNothing)
{
    auto p = recallChain();
    storeTwoScenes (*p); // ×2 engaged now
    ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain"))); // after storing
    p->setSlotFadeEnabled (3, true);
    p->triggerRamp (3, true);
    p->setSlotFadeEnabled (2, false); // ×2 disarmed: fully in, scene or not
    recallBlocks (*p, 50);

    p->getScenes().recall (1);
    recallBlocks (*p, 60);
    EXPECT_TRUE (p->isSlotRampEngaged (1));
    EXPECT_TRUE (p->isSlotRampEngaged (3));
    EXPECT_FLOAT_EQ (p->getSlotCurrentMix (2), 1.0f);

    p->getScenes().recall (5); // never stored
    EXPECT_EQ (p->getScenes().getRecalled(), 1);
}

TEST (SceneRecall, BoundPartnersTheSceneHoldsComeBackAsStoredAndAPartnerItDoesNotHoldFollows)
{
    auto p = recallChain();
    storeTwoScenes (*p); // scene 1: ×1.5 on, ×2 off; the chain is in scene 2's state, the opposite
    const auto settle = [&p] {
        // Blocks and the message thread's timers long enough for any partner to have followed.
        for (int i = 0; i < 6; ++i)
        {
            recallBlocks (*p, 10);
            pumpMessagesUntil ([] { return false; }, 25);
        }
    };

    // Bound after the scenes were stored: a click's recall sets both as stored.
    p->setRampBinding (p->getSlotKey (1), p->getSlotKey (2));
    p->getScenes().recall (1);
    settle();
    EXPECT_TRUE (p->isSlotRampEngaged (1));
    EXPECT_FALSE (p->isSlotRampEngaged (2));

    // Partners no scene holds, here (added since) and in another instance, follow a recall
    // the next block makes (the host's program change, on the audio thread).
    ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    p->setSlotFadeEnabled (3, true);
    p->triggerRamp (3, true);
    VintaroAudioProcessor other;
    other.prepareToPlay (48000.0, recallBlockSize);
    ASSERT_TRUE (other.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    other.setSlotFadeEnabled (0, true);
    processConstant (other, recallBlockSize, recallBlockSize, 0.1f, 0.1f); // published in the channel
    p->setRampBinding (p->getSlotKey (1), p->getSlotKey (3));
    p->setRampBinding (p->getSlotKey (2), other.getSlotKey (0));
    settle();
    p->setCurrentProgram (1); // scene 2: ×1.5 off, ×2 on
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        recallBlock (*p);
        processConstant (other, recallBlockSize, recallBlockSize, 0.1f, 0.1f);
        return ! p->isSlotRampEngaged (3) && other.isSlotRampEngaged (0);
    }));
    EXPECT_FALSE (p->isSlotRampEngaged (1));
    EXPECT_TRUE (p->isSlotRampEngaged (2));

    // Both bound here again and recalled on the audio thread: as stored too.
    p->setRampBinding (p->getSlotKey (1), p->getSlotKey (2));
    p->setCurrentProgram (0);
    settle();
    EXPECT_TRUE (p->isSlotRampEngaged (1));
    EXPECT_FALSE (p->isSlotRampEngaged (2));
    RampBindings::getFile().deleteFile();
}

TEST (SceneRecall, ALearntNoteOrARequestRecallsInItsBlockAndTheAudioThreadAllocatesNothing)
{
    auto p = recallChain();
    storeTwoScenes (*p);
    auto& scenes = p->getScenes();
    scenes.learnNote (1);
    EXPECT_EQ (scenes.getLearningNote(), 1);
    recallBlock (*p, { juce::MidiMessage::noteOn (4, 61, (juce::uint8) 90) }); // only teaches
    EXPECT_EQ (scenes.getLearningNote(), 0);
    EXPECT_EQ (scenes.noteOf (1).note, 61);
    EXPECT_EQ (scenes.noteOf (1).channel, 4);
    EXPECT_EQ (scenes.getRecalled(), 0);

    recallBlock (*p, { juce::MidiMessage::noteOn (4, 61, (juce::uint8) 90) });
    EXPECT_EQ (scenes.getRecalled(), 1);
    EXPECT_TRUE (p->isSlotRampEngaged (1));
    EXPECT_FALSE (p->isSlotRampEngaged (2));

    // Requests (the host's parameter, a program change) and notes, over and over, gliding:
    // nothing is allocated on the audio thread once the hosted plug-ins have their event lists.
    scenes.setTransitionMs (1, 30.0);
    size_t allocations = 0;
    for (int b = -2; b < 64; ++b)
    {
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        if (b % 16 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (4, 61, (juce::uint8) 90), 0);
        else if (b % 16 == 8)
            p->setCurrentProgram (1); // scene 2
        auto buffer = makeStereoBuffer (recallBlockSize, [] (int, int) { return 0.25f; });
        AllocationCounter counter;
        p->processBlock (buffer, midi);
        allocations += b >= 0 ? counter.count() : 0;
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (p->getCurrentProgram(), 1);
    EXPECT_EQ (p->getNumPrograms(), 9);
    EXPECT_EQ (p->getProgramName (1), juce::String::fromUTF8 (u8"场景 2"));
    EXPECT_EQ (p->getProgramName (8), juce::String::fromUTF8 (u8"无"));
}

namespace
{
/** What a host's automation lane sees of the scene parameter: scene numbers and gestures. */
struct SceneLane : juce::AudioProcessorParameter::Listener
{
    juce::StringArray events;
    void parameterValueChanged (int, float v) override { events.add (juce::String (juce::roundToInt (v * 8.0f))); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
};
} // namespace

TEST (SceneRecall, ARecallMovesTheSceneParameterInAGestureAndTheHostsEchoRecallsNothing)
{
    auto p = recallChain();
    storeTwoScenes (*p);
    auto& parameter = *p->getParameters()[32];
    ASSERT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID&> (parameter).paramID, "scene");
    SceneLane lane;
    parameter.addListener (&lane);

    // A click (the message thread here is the host's): one gesture around the new value.
    p->getScenes().recall (1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return lane.events.joinIntoString (" ") == "begin 1 end"; }, 2000))
        << lane.events.joinIntoString (" ");

    // The host hands the value back at once: no recall (the slot moved since stays as it is).
    p->triggerRamp (1, false);
    parameter.setValueNotifyingHost (1.0f / 8.0f);
    recallBlock (*p);
    EXPECT_FALSE (p->isSlotRampEngaged (1));

    // A note recalls on the audio thread: the block announces it, the timer wraps a gesture.
    lane.events.clear();
    p->getScenes().learnNote (2);
    recallBlock (*p, { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90) });
    recallBlock (*p, { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90) });
    EXPECT_EQ (p->getScenes().getRecalled(), 2);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return lane.events.joinIntoString (" ").endsWith ("begin 2 end"); }, 2000))
        << lane.events.joinIntoString (" ");

    // The host's own automation, later: recalled in the next block, and not told back to it.
    pumpMessagesUntil ([] { return false; }, 300);
    lane.events.clear();
    parameter.setValueNotifyingHost (1.0f / 8.0f);
    recallBlock (*p);
    EXPECT_EQ (p->getScenes().getRecalled(), 1);
    pumpMessagesUntil ([] { return false; }, 200);
    EXPECT_EQ (lane.events.joinIntoString (" "), "1");
    parameter.removeListener (&lane);
}

TEST (SceneRecall, RecallsStoresRenamesAndSavesWhileBlocksRunOnTheAudioThread)
{
    auto p = recallChain();
    storeTwoScenes (*p);
    auto& scenes = p->getScenes();
    scenes.learnNote (2);
    recallBlock (*p, { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90) });
    scenes.setTransitionMs (1, 5.0);
    scenes.setTransitionMs (2, 5.0);

    // The audio thread plays, recalling scene 2 by its note now and then; the message thread
    // recalls, stores, renames, asks as the host does and saves, all at once.
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        for (int b = 0; ! stop.load(); ++b)
        {
            juce::MidiBuffer midi;
            if (b % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 0);
            auto buffer = makeStereoBuffer (recallBlockSize, [] (int, int) { return 0.25f; });
            p->processBlock (buffer, midi);
        }
    });
    auto& parameter = *p->getParameters()[32];
    for (int i = 0; i < 200; ++i)
    {
        scenes.recall (1 + i % 2);
        if (i % 10 == 0)
            scenes.store (3);
        scenes.rename (3, "S" + juce::String (i));
        parameter.setValueNotifyingHost ((float) (1 + i % 3) / 8.0f);
        if (i % 20 == 0)
        {
            juce::MemoryBlock state;
            p->getStateInformation (state);
            EXPECT_GT (state.getSize(), 0u);
        }
        EXPECT_TRUE (p->getProgramName (2).startsWith ("S"));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    stop = true;
    audio.join();

    // Once the last recall has run its course, the chain is in that scene's state (the host's
    // last request is taken up by a block first).
    recallBlock (*p);
    scenes.recall (1);
    recallBlocks (*p, 60);
    EXPECT_TRUE (p->isSlotRampEngaged (1));
    EXPECT_FALSE (p->isSlotRampEngaged (2));
    EXPECT_FLOAT_EQ (knobValue (*p), 0.5f);
    EXPECT_EQ (scenes.nameOf (3), "S199");
}

TEST (SceneRecall, ARenameTellsTheHostThatTheProgramNamesChangedAndNothingElseDoes)
{
    /** Counts the host's notices that the programs changed, as a host's wrapper gets them. */
    struct ProgramsSpy : juce::AudioProcessorListener
    {
        int notices = 0;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged)
                ++notices;
        }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    } spy;

    auto p = recallChain();
    storeTwoScenes (*p);
    auto& scenes = p->getScenes();
    p->addListener (&spy);
    scenes.recall (1);
    scenes.setTransitionMs (1, 100.0);
    EXPECT_EQ (spy.notices, 0);

    scenes.rename (1, "Chorus");
    EXPECT_EQ (spy.notices, 1);
    EXPECT_EQ (p->getProgramName (0), "Chorus");
    scenes.rename (1, "Chorus"); // the same name: no change
    EXPECT_EQ (spy.notices, 1);
    ASSERT_TRUE (p->undoEdit()); // an undone rename changes the names too
    EXPECT_EQ (spy.notices, 2);
    EXPECT_EQ (p->getProgramName (0), scenes.nameOf (1));
    p->removeListener (&spy);
}
