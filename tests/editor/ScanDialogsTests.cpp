/*
 * Puts the scan path dialog and the blacklist dialog through the same checks, using one constant
 * per dialog that holds its factory, list file and remove caption. The fixture writes two entries
 * into each list file before it builds the processor, because the dialogs show the processor's
 * lists. A test then builds a dialog on that processor, finds its controls by type and caption,
 * acts on them, and compares the row count with the lines on disk. Clicks travel as messages, so
 * the click helper must pump the loop before a result can be read. The last tests compare bounds
 * and sample the pixels of a snapshot.
 */
#include "plugin/common/UiText.h"
#include "plugin/editor/BlacklistComponent.h"
#include "plugin/editor/ScanPathsComponent.h"
#include "plugin/common/CjkTypeface.h"
#include "plugin/discovery/ScanSettings.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

/** One of the two dialogs, with what tells it apart in the tests. */
struct DialogKind
{
    const char* name;
    // Returns the shared base type, so one test body can drive either dialog; the caller owns the
    // result.
    std::function<std::unique_ptr<ListEditorDialog> (VintaroAudioProcessor&)> make;
    const char* listFile;
    const char* removeText;
};

const DialogKind scanPathsKind { "scan paths", [] (auto& p) { return std::make_unique<ScanPathsComponent> (p); },
                                 "ScanPaths.txt", UiText::scanPathsRemove };
const DialogKind blacklistKind { "blacklist", [] (auto& p) { return std::make_unique<BlacklistComponent> (p); },
                                 "Blacklist.txt", UiText::blacklistRemove };

// Looks at direct children only, in child order, and returns the first that has the type and
// passes the test. An empty function accepts each child of the type; null means none was found.
// The parent keeps ownership.
template <typename ChildType>
ChildType* findChild (juce::Component& parent, const std::function<bool (ChildType&)>& matches = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ChildType*> (child); typed != nullptr && (! matches || matches (*typed)))
            return typed;
    return nullptr;
}

juce::TextButton* findButton (juce::Component& dialog, const char* utf8Text)
{
    return findChild<juce::TextButton> (dialog, [&] (juce::TextButton& b) { return b.getButtonText() == UiText::str (utf8Text); });
}

juce::Label* findLabel (juce::Component& dialog, const char* utf8Text)
{
    return findChild<juce::Label> (dialog, [&] (juce::Label& l) { return l.getText() == UiText::str (utf8Text); });
}

/** Clicks as the user does (the click is delivered as a message) and waits until it was handled. */
void click (juce::Button& button)
{
    // triggerClick only posts a message. The lambda below is queued behind it, so once the flag is
    // set the click has been dealt with.
    button.triggerClick();
    // Shared with the queued lambda, which may still run after a timed-out wait has left this
    // function.
    auto handled = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    ASSERT_TRUE (pumpMessagesUntil ([handled] { return *handled; }));
}

juce::StringArray fileLines (const char* name)
{
    return ScanSettings::readLineFile (ScanSettings::getFile (name));
}

// Brightness is the largest of the three channels, so pink such as 255, 158, 196 counts as fully
// bright and only dark text is counted.
int darkPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    return count;
}

class ScanDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-dialogs", "");
        folder = scratch.getChildFile ("Plugins");
        pluginFile = folder.getChildFile ("Crashy.dll");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (pluginFile.replaceWithText ("not a plug-in"));

        ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"), { "/opt/vst", "/srv/more vst" });
        ScanSettings::writeLineFile (ScanSettings::getFile ("Blacklist.txt"), { "WavesHeadTracker", "Crashy" });
        processor = std::make_unique<VintaroAudioProcessor>();
    }

    void TearDown() override
    {
        // The processor goes before the folder whose paths its lists may hold.
        processor.reset();
        scratch.deleteRecursively();
    }

    juce::File scratch, folder, pluginFile;
    std::unique_ptr<VintaroAudioProcessor> processor;
};
} // namespace

TEST_F (ScanDialogsTest, EachDialogAddsOnlyItsKindOfChoiceByFullPathAndWritesItAtOnce)
{
    struct Case
    {
        const DialogKind& kind;
        juce::File accepted;
        juce::File wrongKind;
    };
    // Each dialog's accepted choice is the other's wrong kind: a folder for the scan paths, a file
    // for the blacklist.
    for (const auto& c : { Case { scanPathsKind, folder, pluginFile }, Case { blacklistKind, pluginFile, folder } })
    {
        SCOPED_TRACE (c.kind.name);
        auto dialog = c.kind.make (*processor);
        const auto before = fileLines (c.kind.listFile);
        // Holds in both rounds, because the entry added in the first goes to the other dialog's
        // file.
        ASSERT_EQ (dialog->getNumRows(), 2);

        // A cancelled chooser returns no file; the missing path has the right name but is not there.
        for (const auto& rejected : { juce::File(), c.wrongKind, scratch.getChildFile ("Gone.dll") })
            dialog->addChosen (rejected);
        EXPECT_EQ (dialog->getNumRows(), 2);
        EXPECT_EQ (fileLines (c.kind.listFile), before);

        dialog->addChosen (c.accepted);
        EXPECT_EQ (dialog->getNumRows(), 3);
        // The new path belongs at the end, after the two old lines, whose order must not change.
        auto expected = before;
        expected.add (c.accepted.getFullPathName());
        EXPECT_EQ (fileLines (c.kind.listFile), expected);
    }
}

TEST_F (ScanDialogsTest, RemoveTakesOutTheSelectedEntryAndNothingWithoutASelection)
{
    for (const auto* kind : { &scanPathsKind, &blacklistKind })
    {
        SCOPED_TRACE (kind->name);
        auto dialog = kind->make (*processor);
        auto* list = findChild<juce::ListBox> (*dialog);
        auto* remove = findButton (*dialog, kind->removeText);
        ASSERT_NE (list, nullptr);
        ASSERT_NE (remove, nullptr);
        const auto before = fileLines (kind->listFile);

        // A fresh list has no selected row, so this click must leave rows and file as they were.
        click (*remove);
        EXPECT_EQ (dialog->getNumRows(), 2);
        EXPECT_EQ (fileLines (kind->listFile), before);

        // The rows are the processor's list in its order: the second row names the second line.
        list->selectRow (1);
        click (*remove);
        EXPECT_EQ (dialog->getNumRows(), 1);
        // Only the first line is left, for example /opt/vst in the scan paths.
        EXPECT_EQ (fileLines (kind->listFile), juce::StringArray (before[0]));

        // Selected anew, so the test does not rely on what the list does with its selection after
        // a removal.
        list->selectRow (0);
        click (*remove);
        EXPECT_EQ (dialog->getNumRows(), 0);
        // Compared as raw text: an emptied list leaves not even a line break. A file that is
        // absent would read the same.
        EXPECT_EQ (ScanSettings::getFile (kind->listFile).loadFileAsString(), "");
    }
}

TEST_F (ScanDialogsTest, CloseButtonAndAClickOutsideCallOnClose)
{
    for (const auto* kind : { &scanPathsKind, &blacklistKind })
    {
        SCOPED_TRACE (kind->name);
        auto dialog = kind->make (*processor);
        auto* close = findButton (*dialog, UiText::closeDialog);
        ASSERT_NE (close, nullptr);

        // Without a close function both do nothing.
        click (*close);
        // JUCE calls this when the user clicks outside a modal component. Called directly, it
        // needs no modal dialog on screen.
        dialog->inputAttemptWhenModal();

        int closes = 0;
        dialog->onClose = [&] { ++closes; };
        click (*close);
        EXPECT_EQ (closes, 1);
        dialog->inputAttemptWhenModal();
        EXPECT_EQ (closes, 2);
    }
}

TEST_F (ScanDialogsTest, TheListShownIsACopyTakenAtEachChange)
{
    BlacklistComponent dialog (*processor);
    // Goes into the processor's settings behind the open dialog, which keeps showing its two rows.
    processor->getScanSettings().addToBlacklist ("SkippedDuringAScan");
    EXPECT_EQ (dialog.getNumRows(), 2);

    dialog.addChosen (pluginFile);
    // Adding a file fetches the list again: two first entries, the one added behind the dialog,
    // and the new file make four.
    EXPECT_EQ (dialog.getNumRows(), 4);
}

TEST_F (ScanDialogsTest, LayoutFollowsTheBottomButtonRow)
{
    struct Case
    {
        const DialogKind& kind;
        const char* title;
        const char* add;
        R size, titleBounds, listBounds, addBounds, removeBounds, closeBounds;
    };
    // Margins are 16: the scan path dialog is 460 wide, which leaves 428 for title and list. Its
    // buttons end at 312 + 32 = 344, 16 above the bottom edge of 360; Close ends at 444 and Remove
    // 8 before it. The list ends at 302, 10 above the buttons. Sizes given as two numbers start at
    // 0, 0, as local bounds do.
    const Case cases[] = {
        { scanPathsKind, UiText::scanPathsTitle, UiText::scanPathsAdd, { 460, 360 },
          { 16, 16, 428, 28 }, { 16, 52, 428, 250 }, { 16, 312, 100, 32 }, { 246, 312, 100, 32 }, { 354, 312, 90, 32 } },
        { blacklistKind, UiText::blacklistTitle, UiText::blacklistAdd, { 560, 400 },
          { 16, 16, 528, 28 }, { 16, 88, 528, 254 }, { 16, 352, 110, 32 }, { 346, 352, 100, 32 }, { 454, 352, 90, 32 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind.name);
        auto dialog = c.kind.make (*processor);
        EXPECT_EQ (dialog->getLocalBounds(), c.size);
        EXPECT_TRUE (dialog->isAlwaysOnTop());

        auto* title = findLabel (*dialog, c.title);
        auto* list = findChild<juce::ListBox> (*dialog);
        auto* add = findButton (*dialog, c.add);
        auto* remove = findButton (*dialog, c.kind.removeText);
        auto* close = findButton (*dialog, UiText::closeDialog);
        // Stops here if a control was not found, before its bounds are read.
        ASSERT_TRUE (title && list && add && remove && close);
        EXPECT_EQ (title->getBounds(), c.titleBounds);
        EXPECT_EQ (list->getBounds(), c.listBounds);
        EXPECT_EQ (add->getBounds(), c.addBounds);
        EXPECT_EQ (remove->getBounds(), c.removeBounds);
        EXPECT_EQ (close->getBounds(), c.closeBounds);
    }

    BlacklistComponent blacklist (*processor);
    auto* hint = findLabel (blacklist, UiText::blacklistHint);
    ASSERT_NE (hint, nullptr);
    // The hint takes 48 to 80, between the title's end at 44 and the list's start at 88. That is
    // why this list starts 36 lower than the other.
    EXPECT_EQ (hint->getBounds(), R (16, 48, 528, 32));
}

TEST_F (ScanDialogsTest, TitleAndEntriesAreDarkOnThePalePanelAndTheSelectedRowIsTinted)
{
    // The panels only ever open inside the editor, which installs the Chinese face first.
    CjkTypeface::installAsDefault();
    ScanPathsComponent dialog (*processor);
    auto* list = findChild<juce::ListBox> (dialog);
    ASSERT_NE (list, nullptr);
    list->selectRow (1);

    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    // Row positions are relative to the list; adding the list's own position gives the snapshot's
    // coordinates.
    const auto row = [&] (int index) { return list->getRowPosition (index, true) + list->getPosition(); };

    EXPECT_GT (darkPixels (image, R (16, 16, 428, 28)), 20) << "title";
    EXPECT_GT (darkPixels (image, row (0).withWidth (120)), 20) << "first entry";

    // The right ends of the rows hold no text: only the selection shows there.
    const auto plain = image.getPixelAt (row (0).getRight() - 30, row (0).getCentreY());
    const auto selected = image.getPixelAt (row (1).getRight() - 30, row (1).getCentreY());
    EXPECT_EQ (plain, juce::Colour (0xFFFFF9FC));
    // A quarter of the accent over the plain row: green is 39.5 + 186.75, about 226, and blue is
    // 49 + 189 = 238. The tolerance of 3 takes up rounding.
    EXPECT_NEAR (selected.getGreen(), 0.25 * 0x9E + 0.75 * 0xF9, 3);
    EXPECT_NEAR (selected.getBlue(), 0.25 * 0xC4 + 0.75 * 0xFC, 3);
}
