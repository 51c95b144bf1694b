/*
 * Runs a two-step prompt: first a name in a text field, then, if exists() reports the name as
 * taken, a question about replacing it. The flag askingToReplace tells the steps apart and decides
 * what confirm(), the cancel button and resized() do. The save button and Return both lead to
 * confirm(), which hands the trimmed name to onSave or moves on to the question. Nothing is
 * written or deleted here; that is left to the owner's callbacks.
 */
#include "PresetNameDialog.h"

#include "PanelLook.h"
#include "plugin/common/UiText.h"

using UiText::str;

PresetNameDialog::PresetNameDialog (const juce::String& suggestedName, std::function<bool (const juce::String&)> existsFn)
    : exists (std::move (existsFn))
{
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);

    addAndMakeVisible (title);
    title.setText (str (UiText::presetNameTitle), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (16.0f));
    title.setColour (juce::Label::textColourId, PanelLook::ink);

    addAndMakeVisible (prompt);
    prompt.setFont (juce::Font (13.0f));
    prompt.setColour (juce::Label::textColourId, PanelLook::mutedInk);
    prompt.setJustificationType (juce::Justification::topLeft);

    addAndMakeVisible (nameField);
    nameField.setText (suggestedName, false);
    nameField.selectAll();
    nameField.setFont (juce::Font (14.0f));
    // While the field has the focus it handles Return and Escape itself, so both are wired here.
    // keyPressed() covers the question step, when the field is hidden.
    nameField.onReturnKey = [this] { confirm(); };
    nameField.onEscapeKey = [this] { if (onClose) onClose(); };
    nameField.onTextChange = [this] { saveButton.setEnabled (nameField.getText().trim().isNotEmpty()); };

    cancelButton.setButtonText (str (UiText::presetCancelButton));
    for (auto* button : { &saveButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
    // Sets the name step's texts and the save button's state from the field, so the suggested name
    // must already be in it.
    backToName();
}

PresetNameDialog::~PresetNameDialog() = default;

void PresetNameDialog::setButtonLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    saveButton.setLookAndFeel (lookAndFeel);
    cancelButton.setLookAndFeel (lookAndFeel);
}

void PresetNameDialog::backToName()
{
    askingToReplace = false;
    prompt.setText (str (UiText::presetNamePrompt), juce::dontSendNotification);
    saveButton.setButtonText (str (UiText::presetSaveButton));
    saveButton.setEnabled (nameField.getText().trim().isNotEmpty());
    nameField.setVisible (true);
    resized();
}

void PresetNameDialog::askToReplace (const juce::String& name)
{
    askingToReplace = true;
    prompt.setText (str (UiText::presetReplaceHead) + name + str (UiText::presetReplaceTail), juce::dontSendNotification);
    saveButton.setButtonText (str (UiText::presetReplaceButton));
    nameField.setVisible (false);
    resized();
    // The hidden field can no longer receive keys; with the focus on the dialog, Return and Escape
    // reach keyPressed().
    grabKeyboardFocus();
}

void PresetNameDialog::confirm()
{
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
        return;
    // The check is skipped once the question is showing, or answering it would ask again. With "
    // Lead " typed and "Lead" taken, the first call asks and the second calls onSave ("Lead").
    // Without an exists function no question is asked.
    if (! askingToReplace && exists != nullptr && exists (name))
    {
        askToReplace (name);
        return;
    }
    if (onSave)
        onSave (name);
}

void PresetNameDialog::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        confirm();
    else if (askingToReplace)
        backToName(); // "cancel" on the question goes back to the name, which may be changed
    else if (onClose)
        onClose();
}

bool PresetNameDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        buttonClicked (&cancelButton);
        return true;
    }
    if (key == juce::KeyPress::returnKey)
    {
        confirm();
        return true;
    }
    return false;
}

void PresetNameDialog::paint (juce::Graphics& g)
{
    PanelLook::paintFrame (g, getLocalBounds());
}

void PresetNameDialog::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (28));
    auto buttons = area.removeFromBottom (30);
    cancelButton.setBounds (buttons.removeFromRight (88));
    buttons.removeFromRight (8);
    saveButton.setBounds (buttons.removeFromRight (88));
    area.removeFromTop (6);
    if (askingToReplace)
    {
        // The question has no field below it, so its text may wrap over all the space left.
        prompt.setBounds (area);
        return;
    }
    prompt.setBounds (area.removeFromTop (22));
    nameField.setBounds (area.removeFromTop (34));
}
