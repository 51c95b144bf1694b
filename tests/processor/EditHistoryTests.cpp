// Undo and redo of the user's chain edits at the processor: every kind of edit goes back to
// the saved state it started from and forward to the one it made, a removed plug-in comes
// back with its state, drags merge, the history is deep, and a host's restore ends it.
#include "plugin/common/UiText.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

using UiText::str;

namespace edit_history_tests
{
/** Two gain slots; the first armed (ramp number 1) with its gain moved off the default. */
std::unique_ptr<VintaroAudioProcessor> makeChain()
{
    // The chain is built through the same calls that record edits, so tests take the undo step
    // count after this as their base instead of assuming zero.
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 256);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    p->setSlotFadeEnabled (0, true);
    // Off the default, so that a plug-in brought back without its state shows: the tests look for
    // 0.7 again after an undo.
    setPluginParameter (*p->getSlotInstance (0), 0, 0.7f);
    return p;
}

/** The chain again, restored with note 60 as the slot's trigger (a restore, so no step). */
void giveNote (VintaroAudioProcessor& p, int index)
{
    // Slots are the state's first children in chain order, so a slot index also picks the element.
    // The state is saved, changed as XML and restored whole, which leaves the rest of the chain as
    // it was.
    auto state = savedState (p);
    state->getChildElement (index)->setAttribute ("noteTrigger", 60);
    restoreXml (p, state->toString());
    // A failed ASSERT returns from this helper only. The calling test runs on with the failure
    // recorded.
    ASSERT_TRUE (p.getNoteTrigger (index).isSet());
}

/** The chain again, restored with one scene that has the given attributes (a restore, so no
    step, and the next edit merges with none). */
void giveScene (VintaroAudioProcessor& p, int number, const juce::StringPairArray& attributes)
{
    auto state = savedState (p);
    // A Scenes element is appended without looking for an existing one, so call this on a chain
    // that has no scenes yet.
    auto* scene = state->createNewChildElement ("Scenes")->createNewChildElement ("Scene");
    scene->setAttribute ("number", number);
    for (const auto& key : attributes.getAllKeys())
        scene->setAttribute (key, attributes[key]);
    restoreXml (p, state->toString());
    // The restore is taken as finished once the scene's time reads 7 ms, so the attributes must
    // include transitionMs 7, as sceneAttributes() puts there. With any other value the wait ends
    // in a failure.
    ASSERT_TRUE (pumpMessagesUntil ([&p, number] { return p.getScenes().transitionMsOf (number) == 7.0; }));
}

// Builds the attributes giveScene() needs: the 7 ms marker first, then the case's own pairs. A
// pair that sets transitionMs again would replace the marker and make giveScene() fail.
juce::StringPairArray sceneAttributes (std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::StringPairArray attributes;
    attributes.set ("transitionMs", "7"); // tells that the restore is in
    for (const auto& [key, value] : pairs)
        attributes.set (key, value);
    return attributes;
}

/** Scene 5 learns the next note-on, which a block brings; the timer tells of it. */
void learnSceneNote (VintaroAudioProcessor& p)
{
    // The learn has to be waiting before the block runs, as the note-on is taken from that block.
    p.getScenes().learnNote (5);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 0);
    auto buffer = makeStereoBuffer (256, [] (int, int) { return 0.25f; });
    p.processBlock (buffer, midi);
    // The audio block only catches the note; the undo step comes later, on the message thread.
    // Waiting for the step's name here lets the caller read the step count and the state straight
    // afterwards.
    ASSERT_TRUE (pumpMessagesUntil ([&p] { return p.getEditHistory().getUndoName() == str (UiText::editSceneNote); }));
    EXPECT_EQ (p.getScenes().noteOf (5).note, 67);
}

/** Seventeen armed slots: the last has no ramp number, as the host has sixteen. */
void armBeyondTheRampNumbers (VintaroAudioProcessor& p)
{
    // makeChain() has armed the first slot, so with this one both are armed before the loop adds
    // the rest.
    p.setSlotFadeEnabled (1, true);
    while (p.getNumSlots() < ChainSlot::numRampNumbers + 1)
    {
        // The ASSERT also ends the loop: if a plug-in could not be added, the slot count would
        // stay the same and the loop would never finish.
        ASSERT_TRUE (p.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        p.setSlotFadeEnabled (p.getNumSlots() - 1, true);
    }
    // With sixteen numbers there are seventeen slots at indices 0 to 16. Index 16 is the last one,
    // and a ramp number of 0 means it has none.
    ASSERT_EQ (p.getSlotRampNumber (ChainSlot::numRampNumbers), 0);
}

// The whole saved state as text, so one comparison covers slots, plug-in states, macros and
// scenes, and an undo that restores only the edited value but disturbs another one is caught.
juce::String stateText (VintaroAudioProcessor& p)
{
    return savedState (p)->toString();
}

const HotkeyCombo rareCombo { 'K', true, true, true }; // a key no desktop holds
} // namespace edit_history_tests

using namespace edit_history_tests;

TEST (EditHistory, EachKindOfEditUndoesToTheStateBeforeItAndRedoesToTheStateAfterIt)
{
    struct Case
    {
        const char* name;
        // setUp brings the chain to where the edit makes sense and may record steps of its own.
        // edit has to change the saved state and leave exactly one new step.
        std::function<void (VintaroAudioProcessor&)> setUp, edit;
    };
    const auto nothing = [] (VintaroAudioProcessor&) {};
    // Some edits reach beyond the slot they name: the ramp number case asks for number 1 while the
    // first slot holds it, so undo has to put right whatever changed on either slot.
    const Case cases[] = {
        { "add", nothing, [] (auto& p) { ASSERT_TRUE (p.addPluginToChain (TestPlugins::describe ("VintaroTestGain"))); } },
        { "remove", nothing, [] (auto& p) { p.removeSlot (0); } },
        { "move", nothing, [] (auto& p) { p.moveSlot (0, 1); } },
        { "rename", nothing, [] (auto& p) { p.setSlotDisplayName (1, "Lead"); } },
        { "switch off", nothing, [] (auto& p) { p.setSlotEnabled (0, false); } },
        { "arm", nothing, [] (auto& p) { p.setSlotFadeEnabled (1, true); } },
        { "disarm", [] (auto& p) { p.setSlotFadeEnabled (1, true); }, [] (auto& p) { p.setSlotFadeEnabled (0, false); } },
        { "disarm engaged", [] (auto& p) { p.triggerRamp (0, true); }, [] (auto& p) { p.setSlotFadeEnabled (0, false); } },
        { "fade in", nothing, [] (auto& p) { p.setSlotFadeInMs (0, 1234.0); } },
        { "fade out", nothing, [] (auto& p) { p.setSlotFadeOutMs (1, 321.0); } },
        { "ramp number", [] (auto& p) { p.setSlotFadeEnabled (1, true); }, [] (auto& p) { p.setSlotRampNumber (1, 1); } },
        { "ramp number beyond the host's", [] (auto& p) { armBeyondTheRampNumbers (p); }, [] (auto& p) { p.setSlotRampNumber (16, 3); } },
        { "start hotkey", nothing, [] (auto& p) { p.setSlotStartHotkey (0, rareCombo); } },
        { "stop hotkey cleared", [] (auto& p) { p.setSlotStopHotkey (1, rareCombo); }, [] (auto& p) { p.clearSlotStopHotkey (1); } },
        { "sandbox", nothing, [] (auto& p) { ASSERT_TRUE (p.setSlotSandboxed (1, true)) << p.getLastLoadError(); } },
        { "macro range", [] (auto& p) { p.getMacroMappings().add (p.getSlotUid (0), 2, "0"); },
          [] (auto& p) { p.setMacroTargetRange (p.getSlotUid (0), 2, "0", 0.25, 0.75); } },
        { "macro target removed", [] (auto& p) { p.getMacroMappings().add (p.getSlotUid (1), 3, "0"); },
          [] (auto& p) { p.removeMacroTarget (p.getSlotUid (1), 3, "0"); } },
        { "note held", [] (auto& p) { giveNote (p, 0); }, [] (auto& p) { p.setNoteMomentary (0, true); } },
        { "note cleared", [] (auto& p) { giveNote (p, 1); }, [] (auto& p) { p.clearNoteTrigger (1); } },
        { "scene stored", nothing, [] (auto& p) { p.getScenes().store (1); } },
        { "scene stored over", [] (auto& p) { giveScene (p, 2, sceneAttributes ({ { "stored", "1" }, { "macros", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.5" } })); },
          [] (auto& p) { p.getScenes().store (2); } },
        { "scene renamed", nothing, [] (auto& p) { p.getScenes().rename (3, "Verse"); } },
        { "scene time", nothing, [] (auto& p) { p.getScenes().setTransitionMs (2, 500.0); } },
        { "scene hotkey", nothing, [] (auto& p) { ASSERT_TRUE (p.getScenes().setHotkey (4, rareCombo)); } },
        { "scene hotkey cleared", [] (auto& p) { giveScene (p, 4, sceneAttributes ({ { "hotkey", "75,1,1,1" } })); },
          [] (auto& p) { p.getScenes().clearHotkey (4); } },
        { "scene note cleared", [] (auto& p) { giveScene (p, 3, sceneAttributes ({ { "note", "64" }, { "noteChannel", "1" } })); },
          [] (auto& p) { p.getScenes().clearNote (3); } },
        { "scene note learnt", nothing, [] (auto& p) { learnSceneNote (p); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeChain();
        c.setUp (*p);
        // Taken after setUp, so that its steps and changes belong to the starting point and not to
        // the edit under test.
        const auto before = stateText (*p);
        const int steps = p->getEditHistory().getNumUndoSteps();
        c.edit (*p);
        const auto after = stateText (*p);
        // Guards the checks below: if the edit left the state unchanged, undo and redo would match
        // without having done anything.
        ASSERT_NE (after, before);
        // This also fails if the edit merges into a step that setUp made, since the count would
        // then stay the same.
        EXPECT_EQ (p->getEditHistory().getNumUndoSteps(), steps + 1);

        ASSERT_TRUE (p->undoEdit());
        EXPECT_EQ (stateText (*p), before);
        ASSERT_TRUE (p->redoEdit());
        EXPECT_EQ (stateText (*p), after);
        EXPECT_FALSE (p->getEditHistory().canRedo());
    }
}

TEST (EditHistory, ARemovedPluginComesBackWithItsStateUidAndPlace)
{
    auto p = makeChain();
    const int uid = p->getSlotUid (0);
    p->removeSlot (0);
    ASSERT_EQ (p->getNumSlots(), 1);

    ASSERT_TRUE (p->undoEdit());
    ASSERT_EQ (p->getNumSlots(), 2);
    // The same uid matters because macro targets name their slot by it, so a plug-in that returned
    // under a new uid would lose them.
    EXPECT_EQ (p->getSlotUid (0), uid);
    EXPECT_EQ (p->getSlotRampNumber (0), 1);
    ASSERT_NE (p->getSlotInstance (0), nullptr);
    EXPECT_NEAR (p->getSlotInstance (0)->getParameters()[0]->getValue(), 0.7f, 1.0e-4f);
    // The slot plays again: an armed slot waits fully dry, the second slot is the fixture's gain.
    EXPECT_FALSE (p->isSlotMissing (0));

    // Redone and undone again, it is still the same plug-in with the same state.
    ASSERT_TRUE (p->redoEdit());
    // The redo takes the plug-in out again, and a uid that is in no slot is reported as -1.
    EXPECT_EQ (p->findSlotByUid (uid), -1);
    ASSERT_TRUE (p->undoEdit());
    EXPECT_NEAR (p->getSlotInstance (0)->getParameters()[0]->getValue(), 0.7f, 1.0e-4f);
}

TEST (EditHistory, TheRampPartnerAndAWholeChainStepGoBackAndForth)
{
    auto p = makeChain();
    const auto key = p->getSlotKey (0), partner = p->getSlotKey (1);
    // Unbound first, so that the undo below has a known state without a partner to go back to.
    p->setRampBinding (key, {});
    p->setRampBinding (key, partner);
    ASSERT_EQ (p->getRampPartner (key), partner);
    ASSERT_TRUE (p->undoEdit());
    EXPECT_EQ (p->getRampPartner (key), juce::String());
    ASSERT_TRUE (p->redoEdit());
    EXPECT_EQ (p->getRampPartner (key), partner);
    p->setRampBinding (key, {});

    // A chain replaced whole (a preset, say) is one step back to the chain before it.
    const auto beforeBytes = p->saveChainState();
    const auto before = stateText (*p);
    restoreXml (*p, "<VintaroState/>");
    const auto afterBytes = p->saveChainState();
    const auto after = stateText (*p);
    // Recorded after the restore, because a restore clears the history and would take the step
    // with it. The byte blocks are what undo and redo load; the texts are only for comparing.
    p->recordChainChange ("preset", beforeBytes, afterBytes);
    EXPECT_EQ (p->getEditHistory().getUndoName(), "preset");
    ASSERT_TRUE (p->undoEdit());
    EXPECT_EQ (stateText (*p), before);
    EXPECT_NEAR (p->getSlotInstance (0)->getParameters()[0]->getValue(), 0.7f, 1.0e-4f);
    ASSERT_TRUE (p->redoEdit());
    EXPECT_EQ (stateText (*p), after);
    EXPECT_EQ (p->getNumSlots(), 0);
}

TEST (EditHistory, ADragIsOneStepAndTheHistoryKeepsMoreThanAHundredSteps)
{
    auto p = makeChain();
    const double start = p->getSlotFadeInMs (0);
    const int steps = p->getEditHistory().getNumUndoSteps();
    // Twenty calls, from 100 to 2000 ms, count as one step. Its undo goes to the value before the
    // first call, not to 1900, and its redo to the last one.
    for (double ms = 100.0; ms <= 2000.0; ms += 100.0)
        p->setSlotFadeInMs (0, ms);
    EXPECT_EQ (p->getEditHistory().getNumUndoSteps(), steps + 1);
    ASSERT_TRUE (p->undoEdit());
    EXPECT_EQ (p->getSlotFadeInMs (0), start);
    ASSERT_TRUE (p->redoEdit());
    EXPECT_EQ (p->getSlotFadeInMs (0), 2000.0);

    const auto original = p->getSlotDisplayName (1);
    // Unlike the fade times, renames of one slot do not merge, so this makes 150 steps.
    for (int n = 1; n <= 150; ++n)
        p->setSlotDisplayName (1, "Name " + juce::String (n));
    // The chain stands at Name 150, so the first undo shows Name 149 and the 149th shows Name 1.
    // The 150th, after the loop, brings back the original name.
    for (int n = 149; n >= 1; --n)
    {
        ASSERT_TRUE (p->undoEdit());
        ASSERT_EQ (p->getSlotDisplayName (1), "Name " + juce::String (n));
    }
    ASSERT_TRUE (p->undoEdit());
    EXPECT_EQ (p->getSlotDisplayName (1), original);

    // A new edit after undoing drops what could have been redone.
    p->setSlotEnabled (1, false);
    EXPECT_FALSE (p->getEditHistory().canRedo());
}

TEST (EditHistory, ASceneRecallIsNoEditAndOneSceneFieldsChangesMergeButTwoScenesDoNot)
{
    auto p = makeChain();
    auto& scenes = p->getScenes();
    scenes.store (1);
    // Counted after the store, which is a step itself. Neither the ramp trigger nor the recall may
    // add to it.
    const int steps = p->getEditHistory().getNumUndoSteps();
    p->triggerRamp (0, true);
    scenes.recall (1);
    EXPECT_EQ (p->getEditHistory().getNumUndoSteps(), steps);

    for (double ms = 100.0; ms <= 1000.0; ms += 100.0)
        scenes.setTransitionMs (1, ms);
    scenes.setTransitionMs (2, 50.0);
    // Ten changes to scene 1 make one step and the change to scene 2 another, although both set
    // the same field.
    EXPECT_EQ (p->getEditHistory().getNumUndoSteps(), steps + 2);
    ASSERT_TRUE (p->undoEdit());
    EXPECT_EQ (scenes.transitionMsOf (2), 0.0);
    EXPECT_EQ (scenes.transitionMsOf (1), 1000.0);
    ASSERT_TRUE (p->undoEdit());
    EXPECT_EQ (scenes.transitionMsOf (1), 0.0);
    // The second undo takes back the merged time changes only. The store lies one step further
    // back, so the scene is still stored.
    EXPECT_TRUE (scenes.isStored (1));
    ASSERT_TRUE (p->redoEdit());
    EXPECT_EQ (scenes.transitionMsOf (1), 1000.0);

    // A name set to what it already was is no step.
    scenes.rename (1, SceneBank::defaultName (1));
    // Two undos and one redo have left one step above the base, and the rename must not add to it.
    EXPECT_EQ (p->getEditHistory().getNumUndoSteps(), steps + 1);
}

TEST (EditHistory, ANoteLearntRightBeforeAnotherLearnStartsIsStillItsOwnStep)
{
    using Learn = std::function<void (VintaroAudioProcessor&)>;
    struct Case
    {
        const char* name;
        Learn first, next;
        std::function<NoteTrigger (VintaroAudioProcessor&)> firstNote;
    };
    // The number is captured by value, as the returned function is called after this lambda's own
    // parameter is gone.
    const auto scene = [] (int number) -> Learn { return [number] (auto& p) { p.getScenes().learnNote (number); }; };
    const auto ramp = [] (int index) -> Learn { return [index] (auto& p) { p.learnNote (index); }; };
    const auto sceneNote = [] (auto& p) { return p.getScenes().noteOf (5); };
    const auto rampNote = [] (auto& p) { return p.getNoteTrigger (0); };
    const Case cases[] = {
        { "scene, then another scene", scene (5), scene (6), sceneNote },
        { "scene, then the same scene again", scene (5), scene (5), sceneNote },
        { "scene, then a ramp", scene (5), ramp (1), sceneNote },
        { "ramp, then another ramp", ramp (0), ramp (1), rampNote },
        { "ramp, then the same ramp again", ramp (0), ramp (0), rampNote },
        { "ramp, then a scene", ramp (0), scene (6), rampNote },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeChain();
        const int steps = p->getEditHistory().getNumUndoSteps();
        c.first (*p);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 0);
        auto buffer = makeStereoBuffer (256, [] (int, int) { return 0.25f; });
        p->processBlock (buffer, midi);
        c.next (*p); // before the message thread has heard of the note
        // Only the first learn has heard a note, so exactly one step is due. The second learn is
        // still waiting and adds none.
        EXPECT_TRUE (pumpMessagesUntil ([&p, steps] { return p->getEditHistory().getNumUndoSteps() == steps + 1; }));
        EXPECT_EQ (c.firstNote (*p).note, 67);

        ASSERT_TRUE (p->undoEdit());
        // Undo leaves the trigger unset, so the step covers the learnt note itself and not just
        // the start of the next learn.
        EXPECT_FALSE (c.firstNote (*p).isSet());
        ASSERT_TRUE (p->redoEdit());
        EXPECT_EQ (c.firstNote (*p).note, 67);
        // The second learn never got its note. It may be a scene's or a ramp's depending on the
        // case, so both kinds are cancelled.
        p->getScenes().cancelNoteLearn();
        p->cancelNoteLearn();
    }
}

TEST (EditHistory, AHostsRestoreIsNoEditAndClearsTheHistory)
{
    auto p = makeChain();
    const auto saved = stateText (*p);
    p->setSlotDisplayName (0, "Before the restore");
    ASSERT_TRUE (p->getEditHistory().canUndo());
    // Notes learnt just before, not told yet, go with the chain the restore replaces.
    p->getScenes().learnNote (5);
    // A scene and a ramp learn at once, so the single note-on below leaves both with something
    // still to report when the restore comes.
    p->learnNote (0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 0);
    auto buffer = makeStereoBuffer (256, [] (int, int) { return 0.25f; });
    p->processBlock (buffer, midi);

    restoreXml (*p, saved);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p->getSlotDisplayName (0) != "Before the restore"; }));
    // A learn that reported late would add a step to the cleared history, so its timer gets time
    // to run before the check.
    pumpMessagesUntil ([] { return false; }, 100); // the learns' timers
    EXPECT_FALSE (p->getEditHistory().canUndo());
    EXPECT_FALSE (p->undoEdit());
    // The refused undo must also leave the restored chain alone, with both slots in place.
    EXPECT_EQ (p->getNumSlots(), 2);
}
