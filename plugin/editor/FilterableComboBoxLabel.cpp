/*
 * Reports a label's text while it is still being edited, by hooking the text editor each edit
 * opens, and lets picker components receive mouse events while the label is modal.
 */
#include "FilterableComboBoxLabel.h"

FilterableComboBoxLabel::FilterableComboBoxLabel() : juce::Label ({}, {}) {}

void FilterableComboBoxLabel::editorShown (juce::TextEditor* editor)
{
    juce::Label::editorShown (editor);
    if (editor == nullptr || ! onFilterTextChanged)
        return;

    // The label may die while its editor still reports a change (the editor closes).
    juce::WeakReference<FilterableComboBoxLabel> self (this);
    // A copy, so an open editor keeps the callback it started with even if the member is replaced
    // meanwhile.
    auto report = onFilterTextChanged;
    editor->onTextChange = [self, report, editor]
    {
        if (self != nullptr)
            report (editor->getText());
    };
}

bool FilterableComboBoxLabel::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (isPickerComponent && isPickerComponent (const_cast<juce::Component*> (target)))
        return true;
    return juce::Label::canModalEventBeSentToComponent (target);
}
