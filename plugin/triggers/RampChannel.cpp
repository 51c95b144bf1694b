#include "RampChannel.h"

#include "SessionClock.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> openedChannelObjects { 0 };

uint32_t mixBits (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}
} // namespace

RampChannel::~RampChannel()
{
    close();
}

int32_t RampChannel::makeToken() noexcept
{
    const uint32_t counter = ++openedChannelObjects;
    const uint32_t mixed = mixBits (counter * 0x9e3779b9u ^ SessionClock::tickCountMs())
                         ^ mixBits ((uint32_t) SessionClock::processId() + 0x632be5abu);
    return mixed == 0 ? 1 : (int32_t) mixed;
}

int32_t RampChannel::load (int index) const noexcept
{
    return __atomic_load_n (words + index, __ATOMIC_SEQ_CST);
}

void RampChannel::store (int index, int32_t value) noexcept
{
    __atomic_exchange_n (words + index, value, __ATOMIC_SEQ_CST);
}

bool RampChannel::compareAndSwap (int index, int32_t expected, int32_t desired) noexcept
{
    return __atomic_compare_exchange_n (words + index, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

bool RampChannel::open()
{
    if (token == 0)
        token = makeToken();
    if (words != nullptr)
        return true;

    const auto result = block.open (sharedName, (size_t) numWords * sizeof (int32_t));
    if (result == SharedMemoryBlock::OpenResult::unavailable)
    {
        juce::Logger::writeToLog ("Vintaro: ramp shared state unavailable - floating window ramp buttons disabled.");
        return false;
    }
    if (result == SharedMemoryBlock::OpenResult::viewUnavailable)
    {
        juce::Logger::writeToLog ("Vintaro: ramp shared state view unavailable - floating window ramp buttons disabled.");
        return false;
    }

    words = static_cast<int32_t*> (block.data());
    return true;
}

void RampChannel::close()
{
    block.close();
    words = nullptr;
    ownedSlot = 0;
}

uint32_t RampChannel::heartbeatAgeMs (int slot) const noexcept
{
    // The clock is read after the word: a heartbeat written between the two would otherwise
    // lie in the future, and the unsigned difference would call a live slot stale.
    const auto heartbeat = (uint32_t) load (heartbeatWord (slot));
    return SessionClock::tickCountMs() - heartbeat;
}

bool RampChannel::isLive (int slot) const noexcept
{
    return load (tokenWord (slot)) != 0 && heartbeatAgeMs (slot) < staleAfterMs;
}

bool RampChannel::claim (int slot, int32_t expectedToken) noexcept
{
    // The heartbeat is made fresh before the token changes hands, so whoever sees the new
    // token also sees a fresh heartbeat and does not take the slot over as stale. A claimant
    // that loses the swap has only refreshed a slot that someone else just took or released.
    store (heartbeatWord (slot), (int32_t) SessionClock::tickCountMs());
    if (! compareAndSwap (tokenWord (slot), expectedToken, token))
        return false;

    store (processIdWord (slot), SessionClock::processId());
    ownedSlot = slot;
    return true;
}

int RampChannel::acquireSlot()
{
    if (ownedSlot != 0)
        return ownedSlot;
    if (words == nullptr)
        return 0;

    // Free slots first: taking over a stale one is only for a full channel.
    for (int s = 1; s <= numSlots; ++s)
        if (load (tokenWord (s)) == 0 && claim (s, 0))
            return s;

    for (int s = 1; s <= numSlots; ++s)
    {
        const int32_t staleToken = load (tokenWord (s));
        if (staleToken != 0 && heartbeatAgeMs (s) >= staleAfterMs && claim (s, staleToken))
            return s;
    }
    return 0;
}

bool RampChannel::reacquireIfLost (int& slot)
{
    if (slot != 0 && ownsSlot (slot))
        return true;

    if (ownedSlot == slot)
        ownedSlot = 0;
    slot = acquireSlot();
    return slot != 0;
}

void RampChannel::releaseSlot()
{
    // The process id and heartbeat are cleared while the slot is still ours and the token last:
    // cleared after it, they could land on the words of the next owner.
    if (ownsSlot (ownedSlot))
    {
        store (processIdWord (ownedSlot), 0);
        store (heartbeatWord (ownedSlot), 0);
        compareAndSwap (tokenWord (ownedSlot), token, 0);
    }
    ownedSlot = 0;
}

bool RampChannel::ownsSlot (int slot) const
{
    return canUse (slot) && load (tokenWord (slot)) == token;
}

void RampChannel::heartbeat (int slot)
{
    if (canUse (slot))
        store (heartbeatWord (slot), (int32_t) SessionClock::tickCountMs());
}

void RampChannel::publishEntry (int slot, int entry, int instUid, int slotUid, float mix)
{
    if (! canUse (slot, entry))
        return;

    store (entryWord (slot, entry, instUidField), instUid);
    store (entryWord (slot, entry, slotUidField), slotUid);
    store (entryWord (slot, entry, levelField), (int32_t) (juce::jlimit (0.0f, 1.0f, mix) * 1000.0f));
}

void RampChannel::publishEntryCount (int slot, int count)
{
    if (canUse (slot))
        store (countWord (slot), count < 0 ? 0 : juce::jmin (count, entriesPerSlot));
}

int RampChannel::rampCommandSeq (int slot, int entry) const
{
    return canUse (slot, entry) ? load (entryWord (slot, entry, commandSeqField)) : 0;
}

bool RampChannel::rampRequested (int slot, int entry) const
{
    return canUse (slot, entry) && load (entryWord (slot, entry, requestedField)) != 0;
}

std::vector<int> RampChannel::liveSlots() const
{
    std::vector<int> live;
    if (words == nullptr)
        return live;

    for (int s = 1; s <= numSlots; ++s)
        if (isLive (s))
            live.push_back (s);
    return live;
}

int RampChannel::rampCount (int slot) const
{
    return canUse (slot) ? juce::jlimit (0, entriesPerSlot, (int) load (countWord (slot))) : 0;
}

int RampChannel::rampInstanceUid (int slot, int entry) const
{
    return canUse (slot, entry) ? load (entryWord (slot, entry, instUidField)) : 0;
}

int RampChannel::rampSlotUid (int slot, int entry) const
{
    return canUse (slot, entry) ? load (entryWord (slot, entry, slotUidField)) : 0;
}

float RampChannel::rampLevel (int slot, int entry) const
{
    return canUse (slot, entry) ? (float) load (entryWord (slot, entry, levelField)) / 1000.0f : 0.0f;
}

void RampChannel::requestRamp (int slot, int entry, bool engage)
{
    if (! canUse (slot, entry))
        return;

    store (entryWord (slot, entry, requestedField), engage ? 1 : 0);
    __atomic_fetch_add (words + entryWord (slot, entry, commandSeqField), 1, __ATOMIC_SEQ_CST);
}
