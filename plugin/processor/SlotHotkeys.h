#pragma once

#include "ChainModel.h"
#include "plugin/triggers/GlobalHotkeyManager.h"

/** Each slot's start and stop hotkeys: registration with the process-wide hotkey manager,
    the stored combinations, and the callbacks that find their slot by uid when pressed (so
    they follow a slot that moves and fall silent once it or the processor is gone).

    Threads: message thread (registration may wait up to 3 s for the hotkey thread; it is
    never done while holding a lock). Locks: hotkeyLock guards each slot's four hotkey
    fields and is never held while taking the chain lock. */
class SlotHotkeys
{
public:
    using PressedFn = std::function<void (int slotUid, bool isStart)>;

    /** systemWide false (an instance apart from the user's session): combinations are only
        stored, saved and restored, never registered, and the process's hotkey thread is not
        started for them. */
    SlotHotkeys (ChainModel& chain, PressedFn onPressed, bool systemWide = true);
    ~SlotHotkeys();

    HotkeyCombo get (int index, bool isStart) const;
    /** Registers the combination system-wide (an empty one just clears); false, with the
        slot unchanged, when the system refuses it. */
    bool set (int index, const HotkeyCombo& combo, bool isStart);
    void clear (int index, bool isStart);

    /** Unregisters both of the slot's hotkeys and forgets their ids (the combinations stay). */
    void unregister (ChainSlot& slot);
    /** Registers the combinations stored in every slot (after a restore); a key the system
        refuses stays stored without an id: saved again, but silent. */
    void registerStored();
    void registerStoredAt (int index);
    /** Stores combinations in a slot that is not in the chain yet. */
    void store (ChainSlot& slot, const HotkeyCombo& start, const HotkeyCombo& stop);
    /** Both combinations of a slot, read under the hotkey lock. */
    std::pair<HotkeyCombo, HotkeyCombo> read (const ChainSlot& slot) const;

    /** From now on no callback reaches the processor. */
    void shutdown();

private:
    ChainModel& chain;
    PressedFn onPressed;
    std::shared_ptr<GlobalHotkeyManager> manager; // none when not system-wide
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    mutable juce::CriticalSection hotkeyLock;

    JUCE_DECLARE_NON_COPYABLE (SlotHotkeys)
};
