// A small shared library that the tests load and unload as a host does a plug-in. The thread
// it starts runs its code after the unload, which the process survives only because the library
// keeps itself loaded first (ModulePin), as the recorder does for a device close that hangs.
#include "plugin/recorder/ModulePin.h"

#include <atomic>
#include <chrono>
#include <thread>

extern "C" __attribute__ ((visibility ("default"))) bool vintaroStartLingeringThread (int ms, std::atomic<int>* done)
{
    const bool kept = ModulePin::keepThisModuleLoaded();
    if (kept)
        std::thread ([ms, done] {
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
            done->store (1);
        }).detach();
    return kept;
}
