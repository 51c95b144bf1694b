#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Asks the name a chain preset is saved under, in the look of the editor's panels. When a
    preset of that name exists, it asks once more before the preset is replaced. Not modal;
    its owner places it and deletes it after onClose. Message thread only. */
class PresetNameDialog : public juce::Component,
                         private juce::Button::Listener
{
public:
    /** exists(name): whether saving under name replaces a preset. */
    PresetNameDialog (const juce::String& suggestedName, std::function<bool (const juce::String&)> exists);
    ~PresetNameDialog() override;

    /** The name the user confirmed (replacing included); the owner saves and closes. */
    std::function<void (const juce::String&)> onSave;
    /** Cancelled, by a button or Escape. */
    std::function<void()> onClose;

    void setButtonLookAndFeel (juce::LookAndFeel*);
    juce::TextEditor& getNameField() { return nameField; }
    juce::TextButton& getSaveButton() { return saveButton; }
    /** Whether it asks to replace an existing preset. */
    bool isAskingToReplace() const noexcept { return askingToReplace; }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    std::function<bool (const juce::String&)> exists;
    juce::Label title, prompt;
    juce::TextEditor nameField;
    juce::TextButton saveButton, cancelButton;
    bool askingToReplace = false;

    void buttonClicked (juce::Button*) override;
    void confirm();
    void askToReplace (const juce::String& name);
    void backToName();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameDialog)
};
