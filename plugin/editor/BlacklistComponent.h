#pragma once

#include "ListEditorDialog.h"

/** The panel that edits the blacklist (Blacklist.txt): plug-in files that scans skip without
    starting a scanner process. Message thread only. */
class BlacklistComponent : public ListEditorDialog
{
public:
    explicit BlacklistComponent (VintaroAudioProcessor&);
    ~BlacklistComponent() override;

    /** Blacklists an existing file by its full path; a folder or a cancelled chooser changes nothing. */
    void addChosen (const juce::File& chosen) override;

private:
    juce::Label hint;

    juce::StringArray readList() const override;
    void removeEntry (const juce::String& entry) override;
    void layoutBelowTitle (juce::Rectangle<int>& area) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlacklistComponent)
};
