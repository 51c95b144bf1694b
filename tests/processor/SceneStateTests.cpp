// The scenes' place in the session state: written after the slots, read back by slot uid,
// passed by readers that know no scenes, and broken scene data dropped alone.
#include "plugin/processor/SceneControl.h"
#include "plugin/processor/SceneState.h"
#include "plugin/processor/SessionState.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Gives null when the text is not well-formed XML, so callers with hand-written text check the
// result before using it.
std::unique_ptr<juce::XmlElement> parseScenes (const juce::String& text) { return juce::parseXML (text); }

// Joins sixteen copies with single spaces, as in "0.5 0.5 ... 0.5", the form in which a scene's
// macros attribute holds one value per macro.
juce::String sixteenValues (const juce::String& value)
{
    juce::StringArray parts;
    for (int i = 0; i < 16; ++i)
        parts.add (value);
    return parts.joinIntoString (" ");
}
} // namespace

// Fills one scene completely and only names another, then sends the bank through XML text and
// back, so that both a full and a nearly empty scene are covered.
TEST (SceneState, ScenesComeBackWithTheirSlotsByUidTheirNamesTimesKeysAndNotes)
{
    SceneBank bank;
    auto& one = bank.scene (1);
    one.stored = true;
    // One slot engaged and one not, so a reader that lost the flag or gave both slots the same one
    // would be noticed.
    one.slots = { { 7, true }, { 9, false } };
    one.macros.fill (0.25f);
    // The last value differs from the other fifteen, which shows up a list that is cut short,
    // shifted or reversed.
    one.macros[15] = 1.0f;
    one.transitionMs = 750.0;
    one.hotkey = { 65648, true, false, true };
    one.note.note = 60;
    one.note.channel = 3;
    bank.scene (4).name = juce::String::fromUTF8 (u8"副歌");

    juce::XmlElement root ("VintaroState");
    root.createNewChildElement ("ChainSlot")->setAttribute ("slotUid", 7);
    SceneState::write (root, bank);
    // Index 1 is the second child; the ChainSlot added above holds index 0.
    EXPECT_EQ (root.getChildElement (1)->getTagName(), "Scenes"); // after the slots
    // Going through text rather than handing over the element itself makes every value survive
    // being printed and parsed, as in a saved session.
    const auto read = SceneState::read (*parseScenes (root.toString()));

    const auto& back = read.scene (1);
    EXPECT_TRUE (back.stored);
    // Stops the test on a wrong size, as the next lines index both entries.
    ASSERT_EQ (back.slots.size(), 2u);
    EXPECT_TRUE (back.slots[0].slotUid == 7 && back.slots[0].engaged);
    EXPECT_TRUE (back.slots[1].slotUid == 9 && ! back.slots[1].engaged);
    EXPECT_EQ (back.macros, one.macros);
    EXPECT_EQ (back.transitionMs, 750.0);
    EXPECT_EQ (back.hotkey, one.hotkey);
    EXPECT_TRUE (back.note.matches (60, 3));
    EXPECT_EQ (read.nameOf (4), juce::String::fromUTF8 (u8"副歌"));
    // A name alone does not make a scene stored: scene 4 keeps its name and still has nothing to
    // recall.
    EXPECT_FALSE (read.scene (4).stored);
    EXPECT_EQ (read.nameOf (2), juce::String::fromUTF8 (u8"场景 2"));

    // A reader that knows no scenes reads the same slots.
    EXPECT_EQ (SessionState::readRecords (root).size(), 1u);
}

// Each case damages one part of scene 2 and states what must be left of it. The macros decide
// whether the scene counts as stored: without sixteen good values its slots go too, but its time
// of 100 ms stays. A bad slot uid costs only that entry.
TEST (SceneState, BrokenSceneDataIsDroppedAloneAndTheRestKept)
{
    const auto macros = sixteenValues ("0.5");
    const struct Case
    {
        const char* what;
        juce::String scene;
        bool stored;
        // How many slot entries survive. In the uid case "x", "-4" and "2.5" are refused and the
        // second 3 is a repeat, so five entries leave one.
        size_t slots;
        // The time after reading, held between 0 and 6000 ms: 90000 becomes 6000, -7 becomes 0,
        // and a missing attribute also gives 0.
        double transitionMs;
    } cases[] = {
        { "sound", "<Scene number='2' stored='1' transitionMs='100' macros='" + macros + "'><SceneSlot slotUid='3' engaged='1'/></Scene>", true, 1, 100.0 },
        { "macros not sixteenValues numbers", "<Scene number='2' stored='1' transitionMs='100' macros='0.5 x'><SceneSlot slotUid='3'/></Scene>", false, 0, 100.0 },
        { "macros missing", "<Scene number='2' stored='1' transitionMs='100'/>", false, 0, 100.0 },
        { "bad and repeated slot uids", "<Scene number='2' stored='1' macros='" + macros + "'><SceneSlot slotUid='x'/><SceneSlot slotUid='-4'/>"
                                          "<SceneSlot slotUid='3'/><SceneSlot slotUid='3' engaged='1'/><SceneSlot slotUid='2.5'/></Scene>", true, 1, 0.0 },
        { "time out of range", "<Scene number='2' stored='1' transitionMs='90000' macros='" + macros + "'/>", true, 0, 6000.0 },
        { "time not a number", "<Scene number='2' stored='1' transitionMs='-7' macros='" + macros + "'/>", true, 0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto root = parseScenes ("<VintaroState><Scenes>" + c.scene + "</Scenes></VintaroState>");
        // Separates a typing mistake in the case's own XML from data the reader turned down, and
        // guards the dereference that follows.
        ASSERT_NE (root, nullptr) << c.what;
        const auto bank = SceneState::read (*root);
        EXPECT_EQ (bank.scene (2).stored, c.stored) << c.what;
        EXPECT_EQ (bank.scene (2).slots.size(), c.slots) << c.what;
        EXPECT_EQ (bank.scene (2).transitionMs, c.transitionMs) << c.what;
    }

    // Scenes without a valid number, and a second scene 1, are passed by; the first stays.
    const auto root = parseScenes ("<VintaroState><Scenes><Scene number='0' name='a'/><Scene number='9' name='b'/><Scene name='c'/>"
                             "<Scene number='one' name='d'/><Scene number='1' name='e'/><Scene number='1' name='f'/></Scenes></VintaroState>");
    const auto bank = SceneState::read (*root);
    EXPECT_EQ (bank.nameOf (1), "e");
    // Scenes 2 to 8 must still have their default names, which shows that none of the refused
    // names "a" to "d" landed on another scene.
    for (int n = 2; n <= 8; ++n)
        EXPECT_EQ (bank.nameOf (n), SceneBank::defaultName (n));
}

// Follows one stored scene through three ways of loading, into a second processor by state and a
// third by preset, then loads an older and a damaged state over the second.
TEST (SceneState, AProcessorKeepsItsScenesThroughSaveAndRestoreAndAnOldStateClearsThem)
{
    auto first = makeTestProcessor();
    first->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (first->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    // Arming comes before storing because a scene takes its slots from the armed ones; an unarmed
    // gain would leave it without a slot entry to carry through the save.
    first->setSlotFadeEnabled (0, true);
    first->triggerRamp (0, true);
    first->getScenes().store (3);
    first->getScenes().rename (3, juce::String::fromUTF8 (u8"桥段"));
    first->getScenes().setTransitionMs (3, 1200.0);
    const auto saved = savedState (*first);
    ASSERT_NE (saved, nullptr);

    auto second = makeTestProcessor();
    restoreXml (*second, saved->toString());
    ASSERT_EQ (second->getNumSlots(), 1);
    auto& scenes = second->getScenes();
    EXPECT_TRUE (scenes.isStored (3));
    EXPECT_EQ (scenes.nameOf (3), juce::String::fromUTF8 (u8"桥段"));
    EXPECT_EQ (scenes.transitionMsOf (3), 1200.0);
    // Comparing the whole element as text also covers what is not checked one by one, such as the
    // macros and the slot entries with their uids.
    EXPECT_EQ (savedState (*second)->getChildByName ("Scenes")->toString(), saved->getChildByName ("Scenes")->toString());

    // A chain preset is the chain with its scenes.
    const juce::TemporaryFile preset (".vintarochain");
    ASSERT_TRUE (first->saveChainPreset (preset.getFile()));
    auto third = makeTestProcessor();
    ASSERT_TRUE (third->loadChainPreset (preset.getFile()));
    EXPECT_TRUE (third->getScenes().isStored (3));
    EXPECT_EQ (third->getScenes().nameOf (3), juce::String::fromUTF8 (u8"桥段"));

    // A state from before scenes is the whole truth: its chain comes back, and no scenes.
    auto old = std::make_unique<juce::XmlElement> (*saved);
    // Works on a copy, so saved still has its scenes for the damaged case further down.
    old->removeChildElement (old->getChildByName ("Scenes"), true);
    // Loaded into the processor that already holds scene 3; a new one would have no scenes anyway
    // and could not show that they are cleared.
    restoreXml (*second, old->toString());
    EXPECT_EQ (second->getNumSlots(), 1);
    EXPECT_FALSE (second->getScenes().isStored (3));
    EXPECT_EQ (second->getScenes().nameOf (3), SceneBank::defaultName (3));

    // Scenes that are all broken leave the chain whole.
    auto broken = std::make_unique<juce::XmlElement> (*saved);
    // Child 0 has to be scene 3 for the checks below to hold, so this relies on the untouched
    // scenes 1 and 2 not being written ahead of it.
    broken->getChildByName ("Scenes")->getChildElement (0)->setAttribute ("macros", "nonsense");
    restoreXml (*second, broken->toString());
    EXPECT_EQ (second->getNumSlots(), 1);
    EXPECT_FALSE (second->getScenes().isStored (3));
    // Unreadable macros take away only what the scene would recall; its name is read on its own
    // and stays.
    EXPECT_EQ (second->getScenes().nameOf (3), juce::String::fromUTF8 (u8"桥段"));
}
