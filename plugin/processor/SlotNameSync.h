#pragma once

#include "ChainModel.h"

/** Names the user gave ramps in the floating window (SlotNames.xml), applied to this
    instance's slots: the file is polled by modification time and re-read only when it
    changed. Message thread; slot names are written under the chain lock. */
class SlotNameSync
{
public:
    /** A real file holds a few names; a huge one is not parsed on the message thread. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    explicit SlotNameSync (ChainModel& chain);

    /** Re-reads SlotNames.xml when it changed; true when the names changed. */
    bool load();
    /** Gives each slot with a name in the file that name (display name and ramp name). */
    void apply();

private:
    ChainModel& chain;
    juce::StringPairArray names { true };
    juce::int64 modTime = 0;
};
