/*
 * Fills a general list dialog with the blacklist: the constructor supplies its texts and file
 * filter, and the overrides pass reads and changes on to settings(), so no second copy of the list
 * is held here.
 */
#include "BlacklistComponent.h"

#include "plugin/discovery/ScanSettings.h"
#include "plugin/common/UiText.h"

BlacklistComponent::BlacklistComponent (VintaroAudioProcessor& owner)
    : ListEditorDialog (owner,
                        { UiText::blacklistTitle, UiText::blacklistAdd, UiText::blacklistRemove, 110,
                          UiText::blacklistChooser, "*.vst3;*.dll",
                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles })
{
    addAndMakeVisible (hint);
    hint.setText (UiText::str (UiText::blacklistHint), juce::dontSendNotification);
    hint.setJustificationType (juce::Justification::centred);
    hint.setFont (juce::Font (12.0f));
    hint.setColour (juce::Label::textColourId, juce::Colour (0xFF8A7683));

    setSize (560, 400);
    // Done here because virtual calls made while the base constructor runs do not reach this
    // class's readList yet.
    refreshList();
}

BlacklistComponent::~BlacklistComponent() = default;

void BlacklistComponent::addChosen (const juce::File& chosen)
{
    if (! chosen.existsAsFile())
        return;
    settings().addToBlacklist (chosen.getFullPathName());
    refreshList();
}

juce::StringArray BlacklistComponent::readList() const
{
    return settings().getBlacklist();
}

void BlacklistComponent::removeEntry (const juce::String& entry)
{
    settings().removeFromBlacklist (entry);
}

void BlacklistComponent::layoutBelowTitle (juce::Rectangle<int>& area)
{
    // Takes 4 + 32 + 8 = 44 pixels off the caller's own rectangle, leaving the rest for what is
    // laid out below.
    area.removeFromTop (4);
    hint.setBounds (area.removeFromTop (32));
    area.removeFromTop (8);
}
