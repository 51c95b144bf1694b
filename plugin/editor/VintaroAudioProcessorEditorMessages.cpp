// What the editor tells the user: notices, load results, the missing-plug-ins report and the
// Studio One chain import with its report.
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/UiText.h"
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

namespace
{
/** The framework's message box, with the button every notice of the editor has: the
    framework's own "OK" would be the one English word in the interface. */
void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    // Returns at once. The null callback means nothing waits for the answer, so callers must
    // finish their own work without relying on the box being closed.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (icon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton (str (UiText::noticeOk)),
                                  nullptr);
}
} // namespace

// Uses the framework's own box instead of noticeDialog, so a failure still shows while a notice is
// open.
void VintaroAudioProcessorEditor::showWarning (const juce::String& title, const juce::String& text)
{
    showMessageBox (juce::MessageBoxIconType::WarningIcon, title, text);
}

// Shows a themed notice as a child of the editor. noticeDialog both owns it and marks that one is
// open, so it has to be reset on closing or no later notice would appear.
void VintaroAudioProcessorEditor::showNotice (const juce::String& title, const juce::String& message)
{
    if (noticeDialog != nullptr)
        return; // one at a time: a second one is dropped, not queued

    noticeDialog = std::make_unique<ThemedNoticeDialog> (title, message);
    auto* notice = noticeDialog.get();
    // The size comes before the centring, which works from it: in an editor of 1000 by 600 the
    // notice's top left corner lands at 280, 182.
    notice->setSize (440, 236);
    notice->setAlwaysOnTop (true);
    notice->setWantsKeyboardFocus (true);
    notice->setButtonLookAndFeel (&customLookAndFeel);
    addAndMakeVisible (*notice);
    notice->setCentrePosition (getWidth() / 2, getHeight() / 2);
    notice->toFront (false);

    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    // The raw pointer is captured for comparison only and is not dereferenced, so it may outlive
    // the notice.
    notice->onClose = [self, notice]
    {
        // Runs inside the notice's own button or key handler: delete it afterwards.
        juce::MessageManager::callAsync ([self, notice]
        {
            // By the time this runs the editor may be gone, or the notice already deleted by an
            // earlier close. The comparison makes a second close do nothing and keeps a newer
            // notice alive.
            if (self != nullptr && self->noticeDialog.get() == notice)
                self->noticeDialog.reset();
        });
    };
    notice->grabKeyboardFocus();
}

// Ends an attempt to add a plug-in. Success rebuilds the rack and schedules the new plug-in's
// window; failure only warns and leaves rows and pending window as they were.
void VintaroAudioProcessorEditor::showLoadResult (bool success, const juce::String& name)
{
    if (! success)
    {
        auto error = processor.getLastLoadError();
        if (error.isEmpty())
            error = str (UiText::loadFailedDefault);
        showWarning (str (UiText::loadFailedTitle), str (UiText::loadFailedHead) + name + str (UiText::loadFailedMiddle) + error);
        return;
    }

    rebuildChainRack();
    // Takes the newest plug-in to be the last slot: with three slots this is index 2. Opening any
    // window, or disabling that slot, sets the value back to -1 and so cancels the request.
    pendingEditorSlot = processor.getNumSlots() - 1;
    pendingEditorTicks = 6;
    const auto notice = processor.getPendingNotice();
    if (notice.isNotEmpty())
    {
        // Cleared as it is handed over, so the next load or slot change does not show the same
        // text again.
        processor.clearPendingNotice();
        showNotice (str (UiText::monoNoticeTitle), notice);
    }
}

// For changes to an existing slot. Unlike showLoadResult, success neither rebuilds the rack nor
// schedules a window, so callers rebuild before they call this.
void VintaroAudioProcessorEditor::showSlotChangeResult (bool success, const juce::String& name)
{
    if (! success)
    {
        showLoadResult (false, name);
        return;
    }
    const auto notice = processor.getPendingNotice();
    if (notice.isNotEmpty())
    {
        processor.clearPendingNotice();
        showNotice (str (UiText::sandboxNoticeTitle), notice);
    }
}

void VintaroAudioProcessorEditor::showMissingReport()
{
    // This is a copy of the list, so the names remain for the message after the processor's report
    // is cleared.
    const auto names = processor.getMissingReport();
    processor.clearMissingReport();
    const auto head = str (processor.isMissingReportFromPreset() ? UiText::presetMissingHead : UiText::missingHead);
    showNotice (str (UiText::missingTitle), head + juce::String (names.size()) + str (UiText::missingCount)
                                                + names.joinIntoString ("\n") + str (UiText::missingExplanation));
}

//============================================================================== dropped presets
bool VintaroAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Exactly one file: dropping two presets together is refused, not reduced to the first.
    return files.size() == 1 && ChainPresetFile::isPresetFile (juce::File (files[0]));
}

void VintaroAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // Repeats the test made during the drag, so files[0] is read only when the list holds one
    // preset.
    if (isInterestedInFileDrag (files))
        presetControl.loadFile (juce::File (files[0]));
}

//============================================================================== Studio One import
void VintaroAudioProcessorEditor::chooseStudioOneFile()
{
    // Kept in a member because the chooser must outlive this method: launchAsync returns while the
    // dialog is still open, and a local chooser would be destroyed then.
    fileChooser = std::make_unique<juce::FileChooser> (str (u8"选择 Studio One 效果链 / 工程"), juce::File(),
                                                       "*.multipreset;*.fxchain;*.song", true);
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& chooser)
                              {
                                  // Cancelled: an empty result. Anything else is the parser's to judge.
                                  const auto file = chooser.getResult();
                                  if (self != nullptr && file != juce::File())
                                      self->importStudioOneFile (file);
                              });
}

// Parses the file, then decides by how many chains have inserts: none gives a warning, one is
// imported directly, several are offered in a menu.
void VintaroAudioProcessorEditor::importStudioOneFile (const juce::File& file)
{
    const auto parsed = StudioOneChainImport::parseFile (file);
    if (parsed.error.isNotEmpty())
    {
        showWarning (str (UiText::importFailedTitle), str (UiText::importParseFailed) + parsed.error);
        return;
    }

    // Chains without inserts are left out before counting. A file with three chains, one of them
    // empty, offers two; with two empty, the third loads without a question.
    std::vector<StudioOneChainImport::Chain> importable;
    for (const auto& chain : parsed.chains)
        if (! chain.inserts.empty())
            importable.push_back (chain);

    if (importable.empty())
        showWarning (str (UiText::importFailedTitle), str (UiText::importNothing));
    else if (importable.size() == 1)
        importChain (importable.front());
    else
        showChainMenu (importable);
}

void VintaroAudioProcessorEditor::showChainMenu (const std::vector<StudioOneChainImport::Chain>& chains)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&customLookAndFeel);
    // Ids start at 1 because the menu reports 0 when it is dismissed.
    for (size_t i = 0; i < chains.size(); ++i)
        menu.addItem ((int) i + 1, chains[i].name + str (UiText::importMenuCountHead) + juce::String ((int) chains[i].inserts.size()) + str (UiText::importMenuCount));

    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    // The caller's vector is gone before the user chooses, so the callback shares ownership of a
    // copy.
    auto offered = std::make_shared<std::vector<StudioOneChainImport::Chain>> (chains);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&importButton),
                        [self, offered] (int id)
                        {
                            // Id 2 picks offered[1]; 0 and ids past the end import nothing.
                            if (self != nullptr && id >= 1 && id <= (int) offered->size())
                                self->importChain ((*offered)[(size_t) id - 1]);
                        });
}

// Loads what it can and then reports. The rack is rebuilt before the report opens, so the new rows
// are there behind it.
void VintaroAudioProcessorEditor::importChain (const StudioOneChainImport::Chain& chain)
{
    const auto result = processor.addPluginsWithStates (chain);
    rebuildChainRack();

    auto text = str (UiText::importLoadedHead) + juce::String (result.loaded) + str (UiText::importLoadedTail);
    if (! result.notLoaded.isEmpty())
        text << str (UiText::importNotFound) << result.notLoaded.joinIntoString (", ");
    if (! result.skipped.isEmpty())
        text << str (UiText::importSkipped) << result.skipped.joinIntoString (", ");
    // A message box, not showNotice, which would drop the report if a notice were already open.
    showMessageBox (juce::MessageBoxIconType::InfoIcon, str (UiText::importDoneTitle), text);
}
