#pragma once

#include "SharedMemoryBlock.h"

#include <cstdint>
#include <vector>

/** One user's view of the session-wide ramp channel: 32 channel slots, each owned by one
    plug-in instance that publishes up to 16 armed ramps and takes engage/disengage commands
    for them. Lock-free: every field is a 32-bit word changed atomically. Slot numbers are
    1..32 and entries 0..15; anything else makes an operation do nothing or return empty.

    Threads: open, close, acquireSlot, reacquireIfLost and releaseSlot on one thread at a time
    (the processor's message thread); ownsSlot, heartbeat, the publishing and command calls
    and the reader side from any thread, the audio thread included (none of them waits). */
class RampChannel
{
public:
    static constexpr int numWords = 2688;
    static constexpr int numSlots = 32;
    static constexpr int entriesPerSlot = 16;
    static constexpr uint32_t staleAfterMs = 2000;
    static constexpr const char* sharedName = "Vintaro_RampChannel_v5_2688";

    RampChannel() = default;
    ~RampChannel();

    //============================================================================== owner side
    bool open();
    void close();
    /** Claims a channel slot: a free one if there is any, else one whose owner went stale.
        Every claim is a compare-and-swap of the slot's token word, so of several objects
        racing for one slot exactly one gets it. Returns the slot kept so far without looking
        again; 0 when unmapped or when all 32 slots are live. */
    int acquireSlot();

    /** For an owner whose slot may have been taken over (it stalled for 2 s or more and another
        object claimed the slot as stale): while slot is still this object's, leaves it as it
        is; otherwise forgets the lost slot, without touching its words, and sets slot to a
        newly acquired one (0 when none is free). Call it where acquireSlot was retried, and
        heartbeat only the slot it leaves. Returns whether slot is owned afterwards. */
    bool reacquireIfLost (int& slot);

    void releaseSlot();
    bool ownsSlot (int slot) const;
    void heartbeat (int slot);
    void publishEntry (int slot, int entry, int instUid, int slotUid, float mix);
    void publishEntryCount (int slot, int count);
    int rampCommandSeq (int slot, int entry) const;
    bool rampRequested (int slot, int entry) const;

    //============================================================================== reader / sender side
    std::vector<int> liveSlots() const;
    int rampCount (int slot) const;
    int rampInstanceUid (int slot, int entry) const;
    int rampSlotUid (int slot, int entry) const;
    float rampLevel (int slot, int entry) const;
    void requestRamp (int slot, int entry, bool engage);

    bool isOpen() const noexcept { return words != nullptr; }
    int getOwnedSlot() const noexcept { return ownedSlot; }

    /** Word indices of the layout, shared with every process that maps the block. */
    static int tokenWord (int slot) noexcept { return slot - 1; }
    static int processIdWord (int slot) noexcept { return slot + 31; }
    static int heartbeatWord (int slot) noexcept { return slot + 63; }
    static int countWord (int slot) noexcept { return 81 * slot + 15; }
    static int entryWord (int slot, int entry, int field) noexcept { return 81 * slot + 16 + 5 * entry + field; }

    enum EntryField { instUidField = 0, slotUidField = 1, levelField = 2, commandSeqField = 3, requestedField = 4 };

private:
    SharedMemoryBlock block;
    int32_t* words = nullptr;
    int ownedSlot = 0;
    int32_t token = 0;

    static bool isSlot (int slot) noexcept { return slot >= 1 && slot <= numSlots; }
    static bool isEntry (int entry) noexcept { return entry >= 0 && entry < entriesPerSlot; }
    bool canUse (int slot) const noexcept { return words != nullptr && isSlot (slot); }
    bool canUse (int slot, int entry) const noexcept { return canUse (slot) && isEntry (entry); }
    bool isLive (int slot) const noexcept;
    uint32_t heartbeatAgeMs (int slot) const noexcept;
    bool claim (int slot, int32_t expectedToken) noexcept;

    int32_t load (int index) const noexcept;
    void store (int index, int32_t value) noexcept;
    bool compareAndSwap (int index, int32_t expected, int32_t desired) noexcept;

    static int32_t makeToken() noexcept;

    JUCE_DECLARE_NON_COPYABLE (RampChannel)
};
