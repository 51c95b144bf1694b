/*
 * Remembers a chain's name with its text and forgets both together when cleared.
 */
#include "ChainPresetTracker.h"

void ChainPresetTracker::setCurrent (const juce::String& newName, const juce::String& chainText)
{
    name = newName;
    baseline = chainText;
}

void ChainPresetTracker::clear()
{
    name.clear();
    baseline.clear();
}
