#pragma once

#include <juce_core/juce_core.h>

/** The folders a fresh install lists for scanning, in this order: where plug-ins are put on
    this platform by their installers, as the hosts of the platform look for them. */
class DefaultScanFolders
{
public:
    /** Full paths, one folder each. */
    static juce::StringArray get();
};
