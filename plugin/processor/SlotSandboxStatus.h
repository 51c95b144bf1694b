#pragma once

#include "ChainModel.h"
#include "plugin/sandbox/SandboxedPluginInstance.h"

/** What the rack shows of a slot that runs in a sandbox process: its instance there, and
    whether it went down, is still starting, cannot keep up or holds a state too large for
    the pipe.

    Threads: message thread, as every chain query. */
class SlotSandboxStatus
{
public:
    explicit SlotSandboxStatus (const ChainModel& chainToWatch) : chain (chainToWatch) {}

    /** The slot's sandbox instance, when it runs in one. */
    SandboxedPluginInstance* sandboxOf (int index) const;
    /** Its sandbox went down (crash or hang), or was ended before it was ready. */
    bool isCrashed (int index) const;
    /** Its sandbox is still starting, or busy with a preparation or a state (plays dry). */
    bool isLoading (int index) const;
    /** Alive but missing too many blocks (plays mostly dry). */
    bool isTooSlow (int index) const;
    /** Its plug-in's state is over the pipe's cap: saves keep the last one that came. */
    bool isStateTooLarge (int index) const;

private:
    const ChainModel& chain;
};
