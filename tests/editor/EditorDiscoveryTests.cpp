// The discovery controls of the editor: a scan as the user watches it, skipping a file that
// hangs, and the scan-folder and blacklist panels.
#include "plugin/common/UiText.h"
#include "support/EditorSession.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
// Runs the editor's scan controls against real files in a temporary folder. SetUp clears the
// settings files, writes that folder as the one scan path and only then builds the session;
// TearDown drops the session before it deletes the folder. The longest test follows one path from
// a hanging scan, through the skip button and the processor's blacklist, to the panel and the
// saved file. The other two press skip with no scan running and edit the scan folders through
// their dialog.
class EditorDiscoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These files outlast a test, so a leftover cache or blacklist entry could change what is
        // scanned and the count expected at the end.
        for (auto* name : { "ScanPaths.txt", "Blacklist.txt", "PluginCache.xml", "ScanManifest.txt", "ScanActivity.log" })
            ScanSettings::getFile (name).deleteFile();
        // The name is one that does not exist yet, so the recursive delete in TearDown removes
        // nothing but this test's own folder.
        pluginFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("vintaro-editor-scan", "");
        pluginFolder.createDirectory();
        ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"), { pluginFolder.getFullPathName() });
        session = std::make_unique<EditorSession>();
    }

    void TearDown() override
    {
        session.reset();
        pluginFolder.deleteRecursively();
    }

    juce::Button& button (const char* text)
    {
        auto* b = PixelChecks::findButton (session->editor(), str (text));
        EXPECT_NE (b, nullptr) << text;
        return *b;
    }

    juce::File pluginFolder;
    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (EditorDiscoveryTest, ASkippedHangingFileIsBlacklistedAndTheScanFinishes)
{
    SKIP_WITHOUT_DESKTOP();
    TestPlugins::installCopy ("VintaroTestGain", pluginFolder, "VintaroTestGain");
    const auto hang = TestPlugins::installCopy ("VintaroTestHang", pluginFolder, "VintaroTestHang");
    auto& processor = session->processor();
    session->open();
    auto& refresh = button (UiText::refreshList);
    auto& skip = button (UiText::skipCurrent);
    EXPECT_FALSE (skip.isEnabled());

    session->click (refresh);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.isScanning(); }));
    // The scan stays on the hanging file, which gives the checks below a stable running state. The
    // wait is long because the other plug-in may be examined first.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getCurrentScanFile() == hang.getFullPathName(); }, 60000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return session->editor().getStatusLabel().getText().contains ("VintaroTestHang"); }));
    EXPECT_TRUE (session->editor().getStatusLabel().getText().startsWith (str (UiText::scanScanning)));
    EXPECT_TRUE (refresh.getButtonText().startsWith (str (UiText::scanningPercent)));
    EXPECT_FALSE (refresh.isEnabled());
    EXPECT_TRUE (skip.isEnabled());
    session->screenshot ("editor-scan-running");

    // The status names the file at once; the scan may end before anyone reads it.
    const int finished = processor.getScanFinishedCount();
    // The handler is called directly, so no message is processed between the skip and the reading
    // of the label.
    session->editor().buttonClicked (&skip);
    EXPECT_EQ (session->editor().getStatusLabel().getText(), str (UiText::skipping) + hang.getFileName());
    // The count was read before the skip and is compared with that value, so a scan that ends at
    // once still satisfies the wait.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getScanFinishedCount() > finished; }, 30000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return refresh.isEnabled(); }));
    EXPECT_EQ (refresh.getButtonText(), str (UiText::refreshList));
    EXPECT_FALSE (skip.isEnabled());
    // Two files were installed but one plug-in is counted: the gain was found and the skipped file
    // was not.
    EXPECT_EQ (session->editor().getStatusLabel().getText(), str (UiText::pluginCountHead) + "1" + str (UiText::pluginCountTail));
    EXPECT_TRUE (processor.getScanSettings().getBlacklist().contains (hang.getFullPathName()));

    // The blacklist panel lists it; "解除拉黑" takes it off the list and the file.
    session->click (button (u8"黑名单..."));
    auto* blacklist = session->editor().getBlacklistDialog();
    ASSERT_NE (blacklist, nullptr);
    EXPECT_TRUE (blacklist->isCurrentlyModal());
    EXPECT_EQ (blacklist->getBounds().getCentre(), session->editor().getLocalBounds().getCentre());
    // The panel gives no accessor for its list here, so the list is found by type among the
    // children.
    juce::ListBox* list = nullptr;
    for (auto* child : blacklist->getChildren())
        if (auto* box = dynamic_cast<juce::ListBox*> (child))
            list = box;
    ASSERT_NE (list, nullptr);
    const int rows = list->getModel()->getNumRows();
    // The entry's place in the settings is used as its row in the panel, so both must keep the
    // same order.
    const int row = processor.getScanSettings().getBlacklist().indexOf (hang.getFullPathName());
    ASSERT_GE (row, 0);
    // The row has to be selected first, because the button acts on the selection.
    session->click (*list, list->getRowPosition (row, true).getCentre());
    session->click (*PixelChecks::findButton (*blacklist, str (u8"解除拉黑")));
    EXPECT_EQ (list->getModel()->getNumRows(), rows - 1);
    EXPECT_FALSE (ScanSettings::getFile ("Blacklist.txt").loadFileAsString().contains ("VintaroTestHang"));

    // The guide's picture shows the list as a user's looks after a few skips, not this run's
    // temporary folders.
#if JUCE_WINDOWS
    const juce::StringArray skipped { "C:\\Program Files\\Common Files\\VST3\\Old Reverb.vst3", "BrokenSynth" };
#else
    const juce::StringArray skipped { "/home/mei/.vst3/Old Reverb.vst3", "BrokenSynth" };
#endif
    for (const auto& entry : skipped)
        processor.getScanSettings().addToBlacklist (entry);
    // The entries went in through the settings, not the panel, so it is told to reread them. One
    // was removed and two were added: with 1 row at first, the list goes to 0 and then to 2, which
    // is rows + 1.
    blacklist->refreshList();
    EXPECT_EQ (list->getModel()->getNumRows(), rows + 1);
    DesktopInput::moveTo (EditorSession::physicalScreenPoint (*blacklist, { 10, 10 })); // nothing hovered
    EditorSession::settle (100);
    session->grabComponent (*blacklist, "dialog-blacklist");

    // A click outside the modal panel closes it; the editor deletes it afterwards.
    session->click (session->editor(), juce::Point<int> (10, 10));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return session->editor().getBlacklistDialog() == nullptr; }));
}

TEST_F (EditorDiscoveryTest, SkipBeforeTheFirstFileNamesNoFile)
{
    session->open();
    auto& skip = button (UiText::skipCurrent);
    // The button is disabled while no scan runs, so the handler is called directly. With no
    // current file to name, the status falls back to a general wording.
    session->editor().buttonClicked (&skip);
    EXPECT_EQ (session->editor().getStatusLabel().getText(), str (UiText::skipping) + str (UiText::currentFile));
}

TEST_F (EditorDiscoveryTest, ScanFolderEditsAreSavedAndTheDialogClosesWithItsButton)
{
    session->open();
    session->editor().openScanPathsDialog();
    auto* dialog = session->editor().getScanPathsDialog();
    ASSERT_NE (dialog, nullptr);
    if (DesktopInput::isAvailable())
        session->grabComponent (*dialog, "dialog-scan-paths");

    // This folder lies beside the plug-in folder, not in it, so TearDown does not remove it and
    // the test deletes it at the end.
    auto extra = pluginFolder.getSiblingFile ("vintaro-extra-folder");
    extra.createDirectory();
    dialog->addChosen (extra);
    // The file is read straight after the call with no messages pumped, so the edit must be saved
    // before addChosen returns.
    EXPECT_TRUE (ScanSettings::getFile ("ScanPaths.txt").loadFileAsString().contains (extra.getFullPathName()));

    // A second request while it is open keeps the same panel.
    session->editor().openScanPathsDialog();
    EXPECT_EQ (session->editor().getScanPathsDialog(), dialog);

    // triggerClick only posts the click, so the dialog is still there until messages are pumped.
    PixelChecks::findButton (*dialog, str (u8"关闭"))->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return session->editor().getScanPathsDialog() == nullptr; }));
    extra.deleteRecursively();
}
