#pragma once

#include <juce_core/juce_core.h>

/** The few calls of the command-line program that differ between systems. Main thread. */
class CliPlatform
{
public:
    /** Whether two paths name one file, however spelled: through links, other case where names
        ignore it, or another hard link. False when either does not exist. */
    static bool isSameFile (const juce::File& a, const juce::File& b);
    /** A write past the user's file-size limit fails with an error to report instead of ending
        the program by a signal (which would leave a cut file behind). */
    static void letWritesFailPastFileSizeLimit();
    /** Gives the file that replaces another the access the other had (who may read and write
        it), so replacing a private file never opens it to others. False when it cannot. */
    static bool keepAccess (const juce::File& replaced, const juce::File& replacement);
    /** Makes a rename in the folder durable: without it a crash soon after may bring the old
        file back, or none. False when the system reports a failure. */
    static bool syncFolder (const juce::File& folder);
};
