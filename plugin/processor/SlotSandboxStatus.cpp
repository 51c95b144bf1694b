/*
 * Answers from the slot's live sandbox instance where there is one; only the crashed and loading
 * queries also look at what the chain slot itself holds.
 */
#include "SlotSandboxStatus.h"

SandboxedPluginInstance* SlotSandboxStatus::sandboxOf (int index) const
{
    // The cast gives null for an instance of any other type.
    return dynamic_cast<SandboxedPluginInstance*> (chain.getInstance (index));
}

bool SlotSandboxStatus::isCrashed (int index) const
{
    if (auto* sandbox = sandboxOf (index))
        return sandbox->isCrashed();
    if (! chain.isValidIndex (index))
        return false;
    const auto& slot = chain.slotAt (index);
    // A launch under way takes precedence, so a slot being started again shows as loading, not
    // crashed.
    return slot.instance == nullptr && slot.sandboxEnded && slot.launch == nullptr;
}

bool SlotSandboxStatus::isLoading (int index) const
{
    if (! chain.isValidIndex (index))
        return false;
    if (chain.slotAt (index).launch != nullptr)
        return true;
    auto* sandbox = sandboxOf (index);
    return sandbox != nullptr && sandbox->isLoading();
}

bool SlotSandboxStatus::isTooSlow (int index) const
{
    auto* sandbox = sandboxOf (index);
    // A crash hides this state.
    return sandbox != nullptr && ! sandbox->isCrashed() && sandbox->isTooSlow();
}

bool SlotSandboxStatus::isStateTooLarge (int index) const
{
    auto* sandbox = sandboxOf (index);
    return sandbox != nullptr && ! sandbox->isCrashed() && sandbox->isStateTooLarge();
}
