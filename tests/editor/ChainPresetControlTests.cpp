// The chain presets at the left of the editor's header: the menu of the library opened with a
// real click, a preset chosen there, the name dialog, and files that hold no chain.
#include "plugin/common/UiText.h"
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/presets/ChainPresetLibrary.h"
#include "support/EditorSession.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
// Gives each test an editor session and an empty preset library. Presets are saved into the
// library before the session opens the editor.
class ChainPresetControlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session = std::make_unique<EditorSession>();
        library = ChainPresetLibrary().getFolder(); // the one the editor's control lists
        library.deleteRecursively();
    }

    // The session goes first, so that its editor and processor are gone before their library
    // folder is deleted.
    void TearDown() override
    {
        session.reset();
        library.deleteRecursively();
    }

    VintaroAudioProcessor& processor() { return session->processor(); }
    VintaroAudioProcessorEditor& editor() { return session->editor(); }
    ChainPresetControl& control() { return session->editor().getPresetControl(); }

    /** A preset of one gain slot named slotName, saved by another instance. */
    void savePreset (const juce::String& relativePath, const juce::String& slotName)
    {
        // A separate processor builds the preset, which leaves the session's own chain empty. One
        // slot appearing there later therefore proves that a preset was loaded.
        auto maker = makeTestProcessor();
        ASSERT_TRUE (maker->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        maker->setSlotDisplayName (0, slotName);
        // SetUp deleted the library, so saving also has to create the folder, and a subfolder for
        // a path such as "Live/Stage".
        ASSERT_TRUE (maker->saveChainPreset (library.getChildFile (relativePath)));
    }

    std::unique_ptr<EditorSession> session;
    juce::File library;
};
} // namespace

TEST_F (ChainPresetControlTest, TheHeadersMenuListsTheLibraryAndLoadsTheChosenPresetMarkedOnceChanged)
{
    SKIP_WITHOUT_DESKTOP();
    savePreset (juce::String ("Live/Stage") + ChainPresetFile::extension, "stage");
    // Saved ahead of "Drums" although the menu lists it after, so the menu's order cannot simply
    // be the order of saving.
    savePreset (juce::String (juce::CharPointer_UTF8 (u8"人声")) + ChainPresetFile::extension, "vocal");
    savePreset (juce::String ("Drums") + ChainPresetFile::extension, "drums");
    session->open();
    EXPECT_EQ (control().getLibrary().getFolder(), library);
    EXPECT_EQ (control().getButton().getButtonText(), str (UiText::presetButton));
    EXPECT_LT (control().getRight(), editor().getWidth() / 2 - 40) << "the control keeps to the header's left part";

    EditorSession::click (control().getButton());
    const auto items = EditorSession::openMenuItems ("preset-menu");
    // "Live" as a group, the two top-level presets in order ("Drums", then "人声"), then the
    // four actions.
    ASSERT_EQ (items.size(), 7) << "no menu, or it closed by itself";
    // Index 2 is the third entry: 0 is the "Live" group, 1 is "Drums", 2 is "人声".
    EditorSession::chooseMenuItem (*items[2]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getNumSlots() == 1; }));
    EXPECT_EQ (processor().getSlotDisplayName (0), "vocal");
    EditorSession::settle (100);
    // The button shows the preset's file name, not the slot name "vocal" stored inside it.
    EXPECT_EQ (control().getButton().getButtonText(), juce::String (juce::CharPointer_UTF8 (u8"人声")));

    // Switching a slot off counts as a change to the loaded preset. The star is awaited because
    // the button follows the processor with a delay.
    processor().setSlotEnabled (0, false);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return control().getButton().getButtonText().endsWith (" *"); }, 5000));
    session->screenshot ("preset-header-changed");
}

TEST_F (ChainPresetControlTest, SavingUnderANameAsksBeforeItReplacesAPreset)
{
    SKIP_WITHOUT_DESKTOP();
    // The slot names tell the two chains apart: "old" is in the file, "new" will be in the live
    // chain.
    savePreset (juce::String ("Mine") + ChainPresetFile::extension, "old");
    session->open();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    processor().setSlotDisplayName (0, "new");

    control().openNameDialog();
    auto* dialog = control().getNameDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getNameField().setText ("Mine");
    // With the name already taken, the first click writes nothing and only turns the dialog into a
    // question; the file is read back below to show it still holds "old".
    EditorSession::click (dialog->getSaveButton());
    ASSERT_TRUE (pumpMessagesUntil ([dialog] { return dialog->isAskingToReplace(); }));
    session->screenshot ("preset-replace-question");
    EXPECT_NE (ChainPresetFile::read (library.getChildFile ("Mine.vintarochain"))->toString().indexOf ("\"old\""), -1);

    // The same button now confirms. The dialog closes afterwards, so its pointer is not used again
    // and the control is asked instead.
    EditorSession::click (dialog->getSaveButton());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return control().getNameDialog() == nullptr; }));
    const auto saved = ChainPresetFile::read (library.getChildFile ("Mine.vintarochain"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildElement (0)->getStringAttribute ("displayName"), "new");
    EXPECT_EQ (processor().getChainPresetName(), "Mine");
}

TEST_F (ChainPresetControlTest, ADroppedFileThatHoldsNoChainGivesANoticeAndChangesNothing)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    // A chain of one slot is set up first, so that a failed load which cleared or extended it
    // would show in the count below.
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    const auto broken = library.getChildFile ("broken.vintarochain");
    // Creating the file also creates the library folder, which SetUp removed.
    ASSERT_TRUE (broken.create());
    // The root element is never closed, so this is not valid XML even though it contains a
    // complete slot element.
    ASSERT_TRUE (broken.replaceWithText ("<VintaroState><ChainSlot pluginPath=\"/a.vst3\"/>"));

    // Interest in a drag goes by the file name: song.wav does not even exist, while the broken
    // preset is accepted and its content is judged only at the drop.
    EXPECT_FALSE (editor().isInterestedInFileDrag ({ library.getChildFile ("song.wav").getFullPathName() }));
    ASSERT_TRUE (editor().isInterestedInFileDrag ({ broken.getFullPathName() }));
    editor().filesDropped ({ broken.getFullPathName() }, 10, 10);
    auto* notice = editor().getNoticeDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getTitle(), str (UiText::presetLoadFailedTitle));
    EXPECT_EQ (notice->getMessage(), str (UiText::presetLoadFailed) + "broken.vintarochain");
    EXPECT_EQ (processor().getNumSlots(), 1);
    // The button keeps its default caption: the name of a file that failed to load is not taken
    // over.
    EXPECT_EQ (control().getButton().getButtonText(), str (UiText::presetButton));
    session->screenshot ("preset-load-failed");
}
