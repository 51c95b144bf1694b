// The editor's scene strip as a user meets it: a right click stores the chain's state in a
// scene, a real click brings it back.
#include "plugin/common/UiText.h"
#include "plugin/editor/SceneStrip.h"
#include "plugin/processor/SceneControl.h"
#include "support/EditorSession.h"

#include <gtest/gtest.h>

using UiText::str;

TEST (SceneStrip, ARightClickStoresTheStateInASceneAndAClickRecallsIt)
{
    SKIP_WITHOUT_DESKTOP();
    EditorSession session;
    auto& processor = session.processor();
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        processor.setSlotFadeEnabled (i, true);
    }
    processor.triggerRamp (0, true);
    session.open();
    auto& editor = session.editor();
    EXPECT_EQ (editor.getHeight(), VintaroAudioProcessorEditor::sizeForSlots (2).getHeight());
    auto& strip = editor.getSceneStrip();
    EXPECT_EQ (strip.getBottom(), editor.getHeight());
    EXPECT_EQ (strip.button (3).getButtonText(), str (u8"场景 3"));

    EditorSession::click (strip.button (3), {}, true);
    const auto items = EditorSession::openMenuItems ("scene-strip-menu");
    ASSERT_EQ (items.size(), 7); // store, rename, time, hotkey, clear it, note, clear it
    EditorSession::chooseMenuItem (*items[0]);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getScenes().isStored (3); }, 3000));

    // Elsewhere the chain moves on; the click brings scene 3 back and lights its button.
    processor.triggerRamp (0, false);
    processor.triggerRamp (1, true);
    EditorSession::click (strip.button (3));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getScenes().getRecalled() == 3; }, 3000));
    EXPECT_TRUE (processor.isSlotRampEngaged (0));
    EXPECT_FALSE (processor.isSlotRampEngaged (1));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return strip.button (3).getToggleState(); }, 2000));
    EXPECT_FALSE (strip.button (1).getToggleState());
    EditorSession::settle (200);
    session.screenshot ("scene-strip");
}
