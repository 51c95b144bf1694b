#pragma once

#include "ChainSlot.h"

#include <functional>
#include <vector>

/** The chain: its slots in order, their identity (uids and ramp keys), structural edits and
    the per-slot getters and setters.

    Threads: message thread for every edit and query (a host's save or restore is moved
    there too); the audio thread reaches the slots only through slotsForAudio, under the
    chain lock it holds for a whole block.
    Locks: the chain lock (the processor's callback lock) guards the vector and every field
    except the hotkey fields; the structure lock is held by structural edits and by saving,
    never by the audio thread, so a save never sees a chain in mid-change. The structure lock
    is always taken before the chain lock. */
class ChainModel
{
public:
    explicit ChainModel (const juce::CriticalSection& chainLock);

    const juce::CriticalSection& getChainLock() const noexcept { return chainLock; }
    juce::CriticalSection& getStructureLock() const noexcept { return structureLock; }

    //============================================================================== identity
    int getInstUid() const noexcept { return instUid.load(); }
    void setInstUid (int uid) noexcept { instUid = uid; }
    juce::String keyForUid (int slotUid) const;
    juce::String getSlotKey (int index) const;
    /** Splits "instUid:slotUid"; false without a colon or with the colon first. */
    static bool parseRampKey (const juce::String& key, int& keyInstUid, int& keySlotUid);
    int findSlotByKey (const juce::String& key) const;
    int findSlotByUid (int uid) const;
    /** A uid for a new slot; never one that was handed out or is in the chain. */
    int takeNextUid() noexcept { return nextSlotUid++; }
    /** Makes sure uid is never handed out again. */
    void reserveUid (int uid) noexcept { nextSlotUid = juce::jmax (nextSlotUid, uid + 1); }

    //============================================================================== structure
    /** Called under the chain lock just before a slot becomes visible to the audio thread. */
    std::function<void (ChainSlot&)> beforeSlotVisible;

    /** Called under the chain lock with the slots a replaceAll took out of the chain; the
        receiver releases them once no block can reach them. */
    std::function<void (std::vector<ChainSlot>&&)> retireSlots;

    /** Appends a complete slot (a uid of 0 gets a fresh one); its index. */
    int append (ChainSlot&& slot) { return insert (std::move (slot), size()); }
    /** Puts a complete slot at index (clamped to the chain); its index. Its ramp number stays
        unless another slot holds it. */
    int insert (ChainSlot&& slot, int index);
    /** Puts complete slots (with distinct uids) in the place of the whole chain, in one step
        as the audio thread sees it. */
    void replaceAll (std::vector<ChainSlot>&& replacement);
    /** Takes a slot out of the chain; the caller releases its instance. */
    ChainSlot remove (int index);
    bool move (int from, int to);
    /** Puts another instance of the same plug-in into a slot; the old one, for the caller to release. */
    std::unique_ptr<juce::AudioPluginInstance> replaceInstance (int index, std::unique_ptr<juce::AudioPluginInstance> instance,
                                                                bool sandboxed);
    bool isSandboxed (int index) const;
    void setSandboxed (int index, bool sandboxed);
    /** Puts a loaded instance into a placeholder slot. */
    void adoptInstance (int index, std::unique_ptr<juce::AudioPluginInstance> instance,
                        const juce::PluginDescription& description);

    int getGeneration() const noexcept { return generation.load(); }
    /** Under the chain lock, so the block after an edit already resyncs the ramp channel. */
    void markChanged() noexcept;
    /** Audio thread: whether entries may have moved since the last block (and clears it).
        Read first: a swap on every block costs more than the rest of an empty block's ramp
        work, and a request made after the read is taken by the next block, as one made after
        the swap would be. */
    bool takeResyncRequest() noexcept
    {
        return resyncPending.load (std::memory_order_relaxed) && resyncPending.exchange (false);
    }
    void requestResync() noexcept { resyncPending = true; }

    //============================================================================== slots
    int size() const noexcept { return (int) slots.size(); }
    bool isValidIndex (int index) const noexcept { return index >= 0 && index < size(); }
    /** Message thread: a slot for collaborators that follow the locking rules above. */
    ChainSlot& slotAt (int index) { return slots[(size_t) index]; }
    const ChainSlot& slotAt (int index) const { return slots[(size_t) index]; }
    /** Audio thread, under the chain lock. */
    std::vector<ChainSlot>& slotsForAudio() noexcept { return slots; }
    bool anyMissing() const;

    juce::AudioPluginInstance* getInstance (int index) const;
    juce::String getDisplayName (int index) const;
    bool isEnabled (int index) const;
    bool isMissing (int index) const;
    int getUid (int index) const;
    bool isFadeEnabled (int index) const;
    double getFadeInMs (int index) const;
    double getFadeOutMs (int index) const;
    float getCurrentMix (int index) const;
    bool isRampEngaged (int index) const;
    int getLatencySamples (int index) const;
    /** Message thread: the slot's smoothed processing time, brought up to date. */
    SlotLoadMeter::Figure updateLoad (int index);

    void setEnabled (int index, bool enabled);
    void setDisplayName (int index, const juce::String& name);
    void setFadeEnabled (int index, bool on);
    void setFadeInMs (int index, double ms);
    void setFadeOutMs (int index, double ms);
    int getRampNumber (int index) const;
    /** Gives an armed slot the ramp number n (1..16); a slot that had it takes this one's old
        number. False for a slot that is not armed or a number out of range. */
    bool setRampNumber (int index, int number);
    /** The slot whose ramp number is n, or -1. */
    int findSlotByRampNumber (int number) const;
    /** Under the chain lock: armed slots keep their distinct valid numbers, the others lose
        theirs, armed slots without one get the lowest free ones in chain order. */
    void settleRampNumbers();
    /** Read under the chain lock: the audio thread writes a learnt note. */
    NoteTrigger getNoteTrigger (int index) const;
    void setNoteTrigger (int index, const NoteTrigger& trigger);
    std::vector<MacroTarget> getMacroTargets (int index) const;
    /** The targets to be looked up again in the slot's instance. */
    void setMacroTargets (int index, const std::vector<MacroTarget>& targets);
    /** One step under the chain lock: the audio thread may be learning the slot's note. */
    void setNoteMomentary (int index, bool momentary);
    /** Engages or disengages an armed slot's ramp here; false when it is not armed. */
    bool requestEngaged (int index, bool engage);

    /** Sum of the latencies of the enabled slots that have an instance, each read as the dry
        paths follow it (PluginTiming). */
    int totalLatencySamples() const;
    /** The tails of the enabled slots that have an instance, in series: their sum, capped,
        or infinite when one is. Any thread but the audio thread (takes the chain lock). */
    double totalTailSeconds() const;

private:
    const juce::CriticalSection& chainLock;
    mutable juce::CriticalSection structureLock;
    std::vector<ChainSlot> slots;
    std::atomic<int> instUid { 0 };
    int nextSlotUid = 1;
    std::atomic<int> generation { 0 };
    std::atomic<bool> resyncPending { true };

    JUCE_DECLARE_NON_COPYABLE (ChainModel)
};
