#pragma once

#include <juce_core/juce_core.h>

/** The chain preset last loaded or saved, and whether the chain still is that preset: it
    keeps the chain's text as it was right after, and compares later texts with it, so any
    change (a slot, a setting, a plug-in's own state) and its undoing show. Message thread. */
class ChainPresetTracker
{
public:
    void setCurrent (const juce::String& name, const juce::String& chainText);
    void clear();

    const juce::String& getName() const noexcept { return name; }
    bool hasPreset() const noexcept { return name.isNotEmpty(); }
    /** False without a preset. */
    bool differsFrom (const juce::String& chainText) const { return hasPreset() && chainText != baseline; }

private:
    juce::String name, baseline;
};
