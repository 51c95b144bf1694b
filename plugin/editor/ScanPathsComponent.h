#pragma once

#include "ListEditorDialog.h"

/** The panel that edits the user's extra scan folders (ScanPaths.txt). Adding a folder starts
    no scan: it is searched at the next one. Message thread only. */
class ScanPathsComponent : public ListEditorDialog
{
public:
    explicit ScanPathsComponent (VintaroAudioProcessor&);
    ~ScanPathsComponent() override;

    /** Adds an existing folder as a scan path; a file or a cancelled chooser changes nothing. */
    void addChosen (const juce::File& chosen) override;

private:
    juce::StringArray readList() const override;
    void removeEntry (const juce::String& entry) override;
    void layoutBelowTitle (juce::Rectangle<int>& area) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanPathsComponent)
};
