// The ramp card's state across the chain's changes, the host's save and reopen, and the host
// closing the editor in the middle of something.
#include "plugin/common/UiText.h"
#include "support/EditorSession.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
class RampCardTest : public ::testing::Test
{
protected:
    // The three files go before the session is made, so that no name or binding an earlier test
    // left on disk can reach the new processor.
    void SetUp() override
    {
        for (auto* name : { "PluginCache.xml", "SlotNames.xml", "RampBindings.xml" })
            ScanSettings::getFile (name).deleteFile();
        session = std::make_unique<EditorSession>();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
            // Slots 0, 1 and 2 become A, B and C, so a test can tell where a slot went after a
            // move.
            processor().setSlotDisplayName (i, juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        }
    }

    void TearDown() override { session.reset(); }

    VintaroAudioProcessor& processor() { return session->processor(); }
    VintaroAudioProcessorEditor& editor() { return session->editor(); }

    void chooseTarget (int index)
    {
        // Ids are the slot index plus one, since JUCE keeps id 0 for "nothing selected". The
        // synchronous notification runs the box's change handler before this returns.
        editor().getTargetBox().setSelectedId (index + 1, juce::sendNotificationSync);
    }

    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (RampCardTest, TheTargetFollowsItsSlotAndThePartnerIsWrittenToTheBindings)
{
    session->open();
    chooseTarget (2);
    EXPECT_EQ (editor().getTargetSlotIndex(), 2);

    // The link box offers the other slots; a choice is written at once.
    auto& link = editor().getLinkBox();
    // Three slots less the target C leave A and B.
    EXPECT_EQ (link.getNumItems(), 2);
    EXPECT_TRUE (link.isEnabled());
    link.setSelectedId (1, juce::sendNotificationSync);
    // Both sides of a binding are slot keys, not indices, which lets it hold when slots change
    // places.
    EXPECT_EQ (processor().getRampPartner (processor().getSlotKey (2)), processor().getSlotKey (0));
    EXPECT_TRUE (VintaroAudioProcessor::getRampBindingsFile().loadFileAsString().contains (processor().getSlotKey (0)));

    // C moves to the top: still the target, still bound to A.
    editor().getRow (2)->onMoveRequested (2, 0);
    // The rows catch up while messages run, so the new order is waited for before the card is
    // read.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotDisplayName (0) == "C"; }));
    EXPECT_EQ (editor().getTargetSlotIndex(), 0);
    EXPECT_EQ (editor().getTargetBox().getText(), "C");
    // The order is now C, A, B: the box still says A although that slot went from index 0 to 1.
    EXPECT_EQ (link.getText(), "A");

    // The target slot goes: the first slot becomes the target; an empty chain has none.
    processor().removeSlot (0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNumRows() == 2; }));
    EXPECT_EQ (editor().getTargetSlotIndex(), 0);
    // Index 0 twice: once A is gone, B has moved down into its place.
    processor().removeSlot (0);
    processor().removeSlot (0);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNumRows() == 0; }));
    EXPECT_EQ (editor().getTargetSlotIndex(), -1);
    EXPECT_FALSE (editor().getStartButton().isEnabled());
    EXPECT_FALSE (editor().getFadeInSlider().isEnabled());
    EXPECT_FALSE (link.isEnabled());
}

TEST_F (RampCardTest, WhatTheCardAndRowsChangeComesBackWithTheProject)
{
    session->open();
    chooseTarget (1);
    // Fade on slot 1, enabled state on slot 2, name on slot 0: a mix-up of indices on the way back
    // would show.
    editor().getRow (1)->onFadeToggle (1);
    editor().getFadeInSlider().setValue (750.0, juce::sendNotificationSync);
    editor().getFadeOutSlider().setValue (1250.0, juce::sendNotificationSync);
    editor().getRow (2)->onEnabledChanged (2, false);
    editor().applySlotRename (0, "Vox");

    juce::MemoryBlock saved;
    processor().getStateInformation (saved);
    // The new session is built before the assignment destroys the old one. It is given no slots
    // here, so the three counted below come from the saved block.
    session = std::make_unique<EditorSession>();
    processor().setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_EQ (processor().getNumSlots(), 3);
    session->open();

    EXPECT_EQ (editor().getRow (0)->getNameLabel().getText(), "Vox");
    EXPECT_TRUE (editor().getRow (1)->isFadeEnabled());
    EXPECT_FALSE (editor().getRow (2)->isSlotEnabled());
    // Chosen again, so the slider checks do not depend on which slot a reopened editor starts
    // with.
    chooseTarget (1);
    EXPECT_EQ (editor().getFadeInSlider().getValue(), 750.0);
    EXPECT_EQ (editor().getFadeOutSlider().getValue(), 1250.0);
    EXPECT_TRUE (editor().getStartButton().isEnabled());
}

TEST_F (RampCardTest, TheHostMayCloseTheEditorDuringACaptureOrADrag)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    editor().beginHotkeyCapture (false, 1);
    ASSERT_NE (editor().getHotkeyCapture(), nullptr);
    session->close();
    // Gives messages still queued for the closed editor time to run while the test is watching.
    EditorSession::settle (200);
    EXPECT_TRUE (processor().getSlotStopHotkey (1).isEmpty());

    // A row held by the pointer when the window goes; the release lands on nothing.
    session->open();
    auto& row = *editor().getRow (0);
    const auto from = EditorSession::physicalScreenPoint (row, { 100, 16 });
    DesktopInput::moveTo (from);
    // The press is handed to the row directly, with the pointer already resting at the same spot,
    // so no real button is down when the window closes.
    row.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 16.0f }, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &row, &row, juce::Time::getCurrentTime(), { 100.0f, 16.0f },
                                     juce::Time::getCurrentTime(), 1, false));
    session->close();
    DesktopInput::click (from + juce::Point<int> (0, 60));
    EditorSession::settle (200);
    // A drag that outlived the editor could have moved slot 0; its name and the slot count show
    // that nothing moved.
    EXPECT_EQ (processor().getSlotDisplayName (0), "A");
    EXPECT_EQ (processor().getNumSlots(), 3);
}
