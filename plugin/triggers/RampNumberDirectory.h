#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The host parameter numbers ("渐变 N") of the armed ramps of every instance in this
    process, by ramp key, for the floating window's buttons. The ramp channel's shared layout
    has no place for them, so ramps published by another process show none.

    Threads: any (one lock, never held while calling out); instances publish from their
    message thread, the window reads on it. */
class RampNumberDirectory
{
public:
    struct Entry
    {
        int slotUid = 0, number = 0;
    };

    /** Replaces what the instance published before. */
    static void publish (int instUid, const std::vector<Entry>& entries);
    static void withdraw (int instUid);
    /** The number of the ramp of that instance and slot, or 0. */
    static int numberFor (int instUid, int slotUid);
};
