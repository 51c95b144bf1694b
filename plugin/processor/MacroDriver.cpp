/*
 * Finds, once per block, the macros whose value differs from the one last applied and collects
 * them in a bit mask, so the slots are walked only when something moved.
 */
#include "MacroDriver.h"

#include <cmath>

MacroDriver::MacroDriver (const Macros& m) : macros (m) {}

void MacroDriver::adoptRestored (const Values& restored, const Values& stale) noexcept
{
    restoredValues = restored;
    staleValues = stale;
    restorePending = true;
    adoptPending = false; // targets found by the restore's own lookup match the restored values
}

void MacroDriver::blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&, int, double) noexcept
{
    // Leaving before the flags are taken keeps a pending restore or adoption for the first block
    // that has targets.
    if (! active.load (std::memory_order_relaxed))
        return;
    const bool adopt = adoptPending.exchange (false, std::memory_order_relaxed);
    const bool restored = std::exchange (restorePending, false);
    if (restored)
        applied = restoredValues;
    juce::uint32 moved = 0;
    for (int m = 0; m < numMacros; ++m)
    {
        const float value = macros[(size_t) m]->get();
        if (value != applied[(size_t) m] && std::isfinite (value)) // a host's NaN moves nothing
        {
            // With 0.3 restored and 0.8 stale, reading 0.8 updates applied but moves nothing,
            // while 0.5 moves the targets unless adopt is set.
            const bool stale = restored && value == staleValues[(size_t) m];
            applied[(size_t) m] = value;
            moved |= adopt || stale ? 0u : 1u << m;
        }
    }
    if (moved == 0)
        return;

    // Macros count from 1: macro 3 tests bit 2 and reads applied[2].
    for (auto& slot : slots)
        for (auto& target : slot.macroTargets)
            if (target.parameter != nullptr && (moved & (1u << (target.macro - 1))) != 0)
                target.parameter->setValue (target.valueAt (applied[(size_t) target.macro - 1]));
}
