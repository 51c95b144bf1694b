#pragma once

#include "ChainModel.h"

#include <functional>
#include <memory>
#include <mutex>

/** Prepares the chain's hosted plug-ins when the host activates Vintaro, and releases them.

    Plug-ins are prepared on the message thread, where the framework's VST3 hosting wants it
    (it takes the message manager's lock there), and never under the chain lock: a host that
    activates Vintaro on a thread of its own while the message thread waits for the chain
    lock (a save) would otherwise deadlock. That host waits for the preparation at most
    maxWaitMs; a slot whose plug-in is not prepared yet is passed by (its input goes on as it
    is) until it is.

    Threads: prepareAll and releaseAll on the host's thread or the message thread; the
    preparation itself on the message thread. Locks: preparationLock keeps one plug-in's
    preparation apart from the host's release, and is taken before the chain lock, which
    guards each slot's `prepared` flag. */
class SlotPreparer
{
public:
    static constexpr int maxWaitMs = 2000;

    /** slotReady: under the chain lock, before a freshly prepared slot is heard again.
        preparedLate: message thread, after a preparation the host stopped waiting for. */
    SlotPreparer (ChainModel& chain, std::function<void (ChainSlot&)> slotReady, std::function<void()> preparedLate);
    ~SlotPreparer();

    /** True when every plug-in was prepared before it returned. */
    bool prepareAll (double sampleRate, int blockSize);
    void releaseAll();

private:
    ChainModel& chain;
    std::function<void (ChainSlot&)> slotReady;
    std::function<void()> preparedLate;
    std::mutex preparationLock;
    /** Counts preparations and releases: a preparation that is no longer the latest stops. */
    std::atomic<int> epoch { 0 };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    static bool onMessageThread();
    void prepareOnMessageThread (int forEpoch, double sampleRate, int blockSize);
    bool prepareSlot (int index, int forEpoch, double sampleRate, int blockSize);

    JUCE_DECLARE_NON_COPYABLE (SlotPreparer)
};
