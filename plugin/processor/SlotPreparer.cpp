/*
 * Prepares the hosted plug-ins slot by slot and lets a newer call cancel an older one. prepareAll
 * marks the slots that hold a plug-in unprepared, then runs the loop directly or posts it to the
 * message thread and waits. prepareSlot compares the epoch under preparationLock, so a later
 * prepareAll or releaseAll ends an older loop at its next slot.
 */
#include "SlotPreparer.h"

#include "plugin/sandbox/SandboxWaitScope.h"

SlotPreparer::SlotPreparer (ChainModel& c, std::function<void (ChainSlot&)> ready, std::function<void()> late)
    : chain (c), slotReady (std::move (ready)), preparedLate (std::move (late))
{
}

SlotPreparer::~SlotPreparer()
{
    // A posted preparation holds its own share of this flag, so it can still read it after this
    // object is gone and then touches nothing else here.
    alive->store (false);
}

bool SlotPreparer::onMessageThread()
{
    // With no message manager nothing could run a posted call, so the calling thread does the work
    // itself.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

bool SlotPreparer::prepareAll (double sampleRate, int blockSize)
{
    const int forEpoch = ++epoch;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        // An empty slot counts as prepared, which keeps prepareSlot from calling through a null
        // instance.
        for (auto& slot : chain.slotsForAudio())
            slot.prepared = slot.instance == nullptr;
    }
    if (onMessageThread())
    {
        prepareOnMessageThread (forEpoch, sampleRate, blockSize);
        return true;
    }

    struct Wait
    {
        juce::WaitableEvent done;
        std::atomic<bool> gaveUp { false };
    };
    // Shared, because the posted call may signal after this method has timed out and returned.
    auto wait = std::make_shared<Wait>();
    juce::MessageManager::callAsync ([this, isAlive = alive, wait, forEpoch, sampleRate, blockSize] {
        if (isAlive->load())
        {
            prepareOnMessageThread (forEpoch, sampleRate, blockSize);
            if (wait->gaveUp.load() && preparedLate)
                preparedLate();
        }
        wait->done.signal();
    });
    if (wait->done.wait (maxWaitMs))
        return true;
    wait->gaveUp = true;
    return false;
}

void SlotPreparer::prepareOnMessageThread (int forEpoch, double sampleRate, int blockSize)
{
    // Sandboxes slow to prepare together hold the message thread one wait; they come later.
    const SandboxWaitScope oneWait;
    for (int i = 0; i < chain.size(); ++i)
        if (! prepareSlot (i, forEpoch, sampleRate, blockSize))
            return;
}

bool SlotPreparer::prepareSlot (int index, int forEpoch, double sampleRate, int blockSize)
{
    const std::lock_guard<std::mutex> preparing (preparationLock);
    if (epoch.load() != forEpoch)
        return false; // released or prepared again since

    juce::AudioPluginInstance* instance = nullptr;
    int uid = 0;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        const auto& slot = chain.slotAt (index);
        if (slot.prepared)
            return true;
        instance = slot.instance.get();
        uid = slot.slotUid;
    }
    // Not under the chain lock: the audio thread passes this slot by meanwhile.
    instance->prepareToPlay (sampleRate, blockSize);

    const juce::ScopedLock sl (chain.getChainLock());
    // The index may be stale once the lock was let go, so the slot is found again by uid, and a
    // different instance in it is not marked prepared.
    const int now = chain.findSlotByUid (uid);
    if (now >= 0 && chain.slotAt (now).instance.get() == instance)
    {
        auto& slot = chain.slotAt (now);
        if (slotReady)
            slotReady (slot);
        slot.prepared = true;
    }
    return true;
}

void SlotPreparer::releaseAll()
{
    // Raised before the lock is taken: a running loop then stops after the plug-in it is in, and
    // the release waits for that one alone.
    ++epoch;
    const std::lock_guard<std::mutex> preparing (preparationLock);
    const juce::ScopedLock sl (chain.getChainLock());
    for (auto& slot : chain.slotsForAudio())
        if (slot.instance != nullptr)
            slot.instance->releaseResources();
}
