/*
 * Links the hotkeys stored in slots to registrations in the shared manager. Each slot holds the
 * combinations and their ids, where -1 means not registered. Changes to the ids are made under
 * hotkeyLock, while the calls to the manager stay outside it. Without a manager the combinations
 * are still stored, but their ids stay -1.
 */
#include "SlotHotkeys.h"

SlotHotkeys::SlotHotkeys (ChainModel& c, PressedFn pressed, bool systemWide)
    : chain (c), onPressed (std::move (pressed)), manager (systemWide ? GlobalHotkeyManager::getShared() : nullptr)
{
}

SlotHotkeys::~SlotHotkeys()
{
    shutdown();
}

void SlotHotkeys::shutdown()
{
    // The callbacks hold their own share of this flag and no pointer to this object, so one that
    // fires after destruction can still test it.
    alive->store (false);
}

HotkeyCombo SlotHotkeys::get (int index, bool isStart) const
{
    const juce::ScopedLock hl (hotkeyLock);
    if (! chain.isValidIndex (index))
        return {};
    const auto& slot = chain.slotAt (index);
    return isStart ? slot.startHotkey : slot.stopHotkey;
}

bool SlotHotkeys::set (int index, const HotkeyCombo& combo, bool isStart)
{
    if (! chain.isValidIndex (index))
        return false;

    // Stays -1 for an empty combination or without a manager; the swap below then stores the
    // combination with no registration behind it.
    int newId = -1;
    if (combo.keyCode != 0 && manager != nullptr)
    {
        const int uid = chain.getUid (index);
        newId = manager->registerHotkey (combo, [isAlive = alive, pressed = onPressed, uid, isStart] {
            if (isAlive->load())
                pressed (uid, isStart);
        });
        // Registering comes before the swap, so after a refusal the previous hotkey keeps working.
        if (newId < 0)
            return false;
    }

    int previousId = -1;
    {
        const juce::ScopedLock hl (hotkeyLock);
        auto& slot = chain.slotAt (index);
        auto& id = isStart ? slot.startHotkeyId : slot.stopHotkeyId;
        previousId = id;
        (isStart ? slot.startHotkey : slot.stopHotkey) = combo;
        id = newId;
    }
    // The manager may wait for its thread: never under the lock.
    if (previousId >= 0 && manager != nullptr)
        manager->unregisterHotkey (previousId);
    return true;
}

void SlotHotkeys::clear (int index, bool isStart)
{
    if (! chain.isValidIndex (index))
        return;

    int previousId = -1;
    {
        const juce::ScopedLock hl (hotkeyLock);
        auto& slot = chain.slotAt (index);
        auto& id = isStart ? slot.startHotkeyId : slot.stopHotkeyId;
        previousId = id;
        (isStart ? slot.startHotkey : slot.stopHotkey) = {};
        id = -1;
    }
    if (previousId >= 0 && manager != nullptr)
        manager->unregisterHotkey (previousId);
}

void SlotHotkeys::unregister (ChainSlot& slot)
{
    // Both ids are taken and reset in one locked step, so a second call finds nothing left to
    // unregister.
    int ids[2];
    {
        const juce::ScopedLock hl (hotkeyLock);
        ids[0] = slot.startHotkeyId;
        ids[1] = slot.stopHotkeyId;
        slot.startHotkeyId = slot.stopHotkeyId = -1;
    }
    for (int id : ids)
        if (id >= 0 && manager != nullptr)
            manager->unregisterHotkey (id);
}

void SlotHotkeys::registerStored()
{
    for (int i = 0; i < chain.size(); ++i)
        registerStoredAt (i);
}

void SlotHotkeys::registerStoredAt (int index)
{
    if (! chain.isValidIndex (index))
        return;
    // read returns copies and has released the lock by the time set calls the manager. set also
    // unregisters an id the slot still had.
    const auto [start, stop] = read (chain.slotAt (index));
    if (! start.isEmpty())
        set (index, start, true);
    if (! stop.isEmpty())
        set (index, stop, false);
}

// The ids are left alone: nothing is registered until registerStored or registerStoredAt runs for
// the slot in the chain.
void SlotHotkeys::store (ChainSlot& slot, const HotkeyCombo& start, const HotkeyCombo& stop)
{
    const juce::ScopedLock hl (hotkeyLock);
    slot.startHotkey = start;
    slot.stopHotkey = stop;
}

std::pair<HotkeyCombo, HotkeyCombo> SlotHotkeys::read (const ChainSlot& slot) const
{
    const juce::ScopedLock hl (hotkeyLock);
    return { slot.startHotkey, slot.stopHotkey };
}
