#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The text field of a combo box drawn by CustomLookAndFeel. On the plug-in picker it is a
    live filter: every keystroke is reported while the user types, and clicks on the picker's
    drop-down panel do not end the edit. Message thread only. */
class FilterableComboBoxLabel : public juce::Label
{
public:
    std::function<void (const juce::String&)> onFilterTextChanged;
    std::function<bool (juce::Component*)> isPickerComponent;

    FilterableComboBoxLabel();

    void editorShown (juce::TextEditor*) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (FilterableComboBoxLabel)
    JUCE_DECLARE_NON_COPYABLE (FilterableComboBoxLabel)
};
