#pragma once

#include <functional>

/** Closes of audio devices, each on a thread of its own, kept in one process-wide list until
    they end. A close may hang for seconds or for good (a sound server's ALSA plug-in can
    deadlock inside a device's stop); its caller waits only so long, and the thread that goes
    on is never left unknown: the module's shutdown path (the last plug-in instance leaving)
    waits for it with a bound, and when it still runs then, the module's code is kept loaded so
    that the host unloading the module cannot pull the code from under it.

    Threads: run and waitForAll from any thread (the message thread in practice); the close
    runs on its own thread. A mutex guards the list and each close's ended flag. */
class DeviceCloseThreads
{
public:
    /** Starts close on a new thread and waits up to timeoutMs for it to end: true when it
        did (its thread is joined); otherwise it goes on and stays in the list. */
    static bool run (std::function<void()> close, int timeoutMs);

    /** Closes started and not ended. */
    static int numRunning();

    /** The module's shutdown path: waits up to timeoutMs for every close to end; true when
        none is left. When some still run, the module's code stays loaded for the rest of the
        process (ModulePin) and the trace log says so, once. */
    static bool waitForAll (int timeoutMs);
};
