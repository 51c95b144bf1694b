// The editor's part for host macros and MIDI notes: learning from the row menu, the plug-in
// window and the hotkey menu, the targets panel, and the hints while a learn waits.
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

namespace
{
constexpr int learnNoteItem = 4, clearNoteItem = 5, noteToggleItem = 6, noteMomentaryItem = 7, currentNoteItem = 8;

juce::PopupMenu macroNumbers (int itemBase)
{
    juce::PopupMenu numbers;
    for (int n = 1; n <= 16; ++n)
        numbers.addItem (itemBase + n, str (UiText::macroParameterHead) + juce::String (n));
    return numbers;
}
} // namespace

//============================================================================== macros
void VintaroAudioProcessorEditor::addMacroItems (juce::PopupMenu& menu, int index)
{
    // One entry in the row menu: the macros to learn (a placeholder has no parameters to
    // touch), or ending this slot's learn; then the targets panel.
    juce::PopupMenu macros;
    if (processor.getLearningMacro (index) > 0)
        macros.addItem (cancelLearnItem, str (UiText::cancelLearnItem));
    else
        for (int n = 1; n <= 16; ++n)
            macros.addItem (learnMacroItemBase + n, str (UiText::macroParameterHead) + juce::String (n),
                            processor.getSlotInstance (index) != nullptr);
    macros.addSeparator();
    macros.addItem (macroTargetsItem, str (UiText::macroTargetsItem));
    menu.addSubMenu (str (UiText::learnMacroMenu), macros);
}

bool VintaroAudioProcessorEditor::applyMacroChoice (int result, int index)
{
    if (result == cancelLearnItem)
        processor.cancelMacroLearn();
    else if (result == macroTargetsItem)
    {
        // The macros this slot already drives come first; else the first macro.
        int first = 1;
        for (int n = 16; n >= 1; --n)
            for (const auto& e : processor.getMacroMappings().list (n))
                if (e.slotUid == processor.getSlotUid (index))
                    first = n;
        openMacroPanel (first);
    }
    else if (result > learnMacroItemBase && result <= learnMacroItemBase + 16)
        processor.learnMacro (index, result - learnMacroItemBase);
    else
        return false;
    updateLearnHints();
    return true;
}

void VintaroAudioProcessorEditor::showWindowLearnMenu (int slotUid, juce::Rectangle<int> screenBounds)
{
    const int index = processor.findSlotByUid (slotUid);
    if (index < 0)
        return;
    if (processor.getLearningMacro (index) > 0)
    {
        processor.cancelMacroLearn();
        updateLearnHints();
        return;
    }
    auto menu = macroNumbers (learnMacroItemBase);
    menu.setLookAndFeel (&customLookAndFeel);
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenBounds), [self, slotUid] (int result) {
        if (self == nullptr || result == 0)
            return;
        if (const int at = self->processor.findSlotByUid (slotUid); at >= 0)
            self->applyMacroChoice (result, at);
    });
}

//============================================================================== notes
void VintaroAudioProcessorEditor::addNoteItems (juce::PopupMenu& menu, int index)
{
    const auto trigger = processor.getNoteTrigger (index);
    menu.addSeparator();
    menu.addItem (learnNoteItem, str (UiText::learnNoteItem));
    menu.addItem (clearNoteItem, str (UiText::clearNoteItem), trigger.isSet());
    menu.addItem (noteToggleItem, str (UiText::noteToggleItem), true, ! trigger.momentary);
    menu.addItem (noteMomentaryItem, str (UiText::noteMomentaryItem), true, trigger.momentary);
    menu.addItem (currentNoteItem, str (UiText::currentHead) + trigger.describe(), false);
}

void VintaroAudioProcessorEditor::applyNoteChoice (int result, int index)
{
    if (result == learnNoteItem)
        processor.learnNote (index);
    else if (result == clearNoteItem)
        processor.clearNoteTrigger (index);
    else if (result == noteToggleItem || result == noteMomentaryItem)
        processor.setNoteMomentary (index, result == noteMomentaryItem);
    updateLearnHints();
}

//============================================================================== hints
void VintaroAudioProcessorEditor::updateLearnHints()
{
    juce::String hint;
    for (int i = 0; i < processor.getNumSlots() && hint.isEmpty(); ++i)
    {
        if (const int macro = processor.getLearningMacro (i); macro > 0)
            hint = str (UiText::learningMacroHead) + juce::String (macro) + str (UiText::learningMacroTail);
        else if (processor.isLearningNote (i))
            hint = str (UiText::learningNote);
    }
    if (editorWindowContent != nullptr)
        editorWindowContent->setLearning (processor.getLearningMacro (openEditorSlot));
    if (macroPanel != nullptr && learnHintShown && hint.isEmpty())
        macroPanel->refresh(); // a learn ended: maybe with a new target

    // The scan's own status wins while it runs; the count comes back when the learn ends.
    if (hint.isNotEmpty() && ! processor.isScanning())
        statusLabel.setText (hint, juce::dontSendNotification);
    else if (learnHintShown && ! processor.isScanning())
        updatePluginCountText();
    learnHintShown = hint.isNotEmpty();
}
