/*
 * Adapts the shared list dialog to scan folders by giving it the texts, a chooser limited to
 * directories, and access to the stored paths through settings(). Additions refresh the visible
 * list themselves.
 */
#include "ScanPathsComponent.h"

#include "plugin/discovery/ScanSettings.h"
#include "plugin/common/UiText.h"

ScanPathsComponent::ScanPathsComponent (VintaroAudioProcessor& owner)
    : ListEditorDialog (owner,
                        { UiText::scanPathsTitle, UiText::scanPathsAdd, UiText::scanPathsRemove, 100,
                          UiText::scanPathsChooser, "",
                          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories })
{
    setSize (460, 360);
    refreshList();
}

ScanPathsComponent::~ScanPathsComponent() = default;

void ScanPathsComponent::addChosen (const juce::File& chosen)
{
    if (! chosen.isDirectory())
        return;
    settings().addScanPath (chosen.getFullPathName());
    refreshList();
}

juce::StringArray ScanPathsComponent::readList() const
{
    // Read from the settings on each call; no copy is kept here that addChosen() or removeEntry()
    // would have to update.
    return settings().getScanPaths();
}

void ScanPathsComponent::removeEntry (const juce::String& entry)
{
    settings().removeScanPath (entry);
}

void ScanPathsComponent::layoutBelowTitle (juce::Rectangle<int>& area)
{
    area.removeFromTop (8);
}
