// The editor's undo and redo: the keys anywhere in the editor and the header's menu button.
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

namespace
{
constexpr int undoItem = 1, redoItem = 2;

/** "撤销 重命名": what the step would change, after the action. */
juce::String menuText (const char* action, const juce::String& stepName)
{
    return stepName.isEmpty() ? str (action) : str (action) + " " + stepName;
}
} // namespace

void VintaroAudioProcessorEditor::setUpHistoryButton()
{
    // Keys reach the editor from whatever inside it has the focus, or from the editor itself.
    setWantsKeyboardFocus (true);
    historyButton.setTooltip (str (UiText::undo) + " / " + str (UiText::redo));
    historyButton.setMouseClickGrabsKeyboardFocus (false);
    historyButton.onClick = [this] { showHistoryMenu(); };
    addAndMakeVisible (historyButton);
}

bool VintaroAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    if (key == juce::KeyPress ('z', command, 0))
        return applyHistoryStep (false), true;
    if (key == juce::KeyPress ('z', command | shift, 0) || key == juce::KeyPress ('y', command, 0))
        return applyHistoryStep (true), true;
    return false;
}

void VintaroAudioProcessorEditor::showHistoryMenu()
{
    const auto& history = processor.getEditHistory();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&customLookAndFeel);
    menu.addItem (undoItem, menuText (UiText::undo, history.getUndoName()), history.canUndo());
    menu.addItem (redoItem, menuText (UiText::redo, history.getRedoName()), history.canRedo());
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (historyButton), [self] (int result) {
        if (self != nullptr && result != 0)
            self->applyHistoryStep (result == redoItem);
    });
}

void VintaroAudioProcessorEditor::applyHistoryStep (bool redo)
{
    if (! (redo ? processor.redoEdit() : processor.undoEdit()))
        return;
    // What the step changed shows at once, not with the next poll.
    rebuildChainRack();
    loadTargetValues();
    refreshLinkBox();
    updateHotkeyButtonTexts();
    refreshFooter();
}
