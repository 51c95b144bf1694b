#include "DeviceCloseThreads.h"

#include "ModulePin.h"
#include "plugin/common/DiagnosticLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
/** Waited for when the process ends or the module is unloaded without its shutdown path
    having run; beyond it the threads are let go. */
constexpr int lastChanceWaitMs = 1000;

struct CloseThread
{
    std::thread thread;
    bool ended = false;
};

/** Built on first use, so that it outlives every caller; destroyed when the module is
    unloaded or the process ends. Standard-library parts only: by then the framework may be
    gone. */
class CloseList
{
public:
    ~CloseList()
    {
        waitForAll (lastChanceWaitMs);
        const std::lock_guard<std::mutex> sl (mutex);
        for (auto& close : closes)
            if (close->thread.joinable())
                close->thread.detach(); // a joinable thread object may not be destroyed
    }

    bool run (std::function<void()> close, int timeoutMs)
    {
        auto entry = std::make_shared<CloseThread>();
        std::unique_lock<std::mutex> sl (mutex);
        joinEndedLocked (sl);
        closes.push_back (entry);
        // The new thread takes the mutex only once the close is done, after the assignment.
        entry->thread = std::thread ([this, entry, close = std::move (close)] {
            close();
            const std::lock_guard<std::mutex> inner (mutex);
            entry->ended = true;
            endedOne.notify_all();
        });
        const bool inTime = endedOne.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&] { return entry->ended; });
        joinEndedLocked (sl);
        return inTime;
    }

    int numRunning()
    {
        const std::lock_guard<std::mutex> sl (mutex);
        return (int) closes.size() - (int) std::count_if (closes.begin(), closes.end(), [] (const auto& c) { return c->ended; });
    }

    bool waitForAll (int timeoutMs)
    {
        std::unique_lock<std::mutex> sl (mutex);
        const bool allEnded = endedOne.wait_for (sl, std::chrono::milliseconds (timeoutMs), [this] {
            return std::all_of (closes.begin(), closes.end(), [] (const auto& c) { return c->ended; });
        });
        joinEndedLocked (sl);
        return allEnded;
    }

private:
    std::mutex mutex;
    std::condition_variable endedOne;
    std::list<std::shared_ptr<CloseThread>> closes;

    /** Joins the threads whose close has ended (they only return after it) outside the lock. */
    void joinEndedLocked (std::unique_lock<std::mutex>& sl)
    {
        std::list<std::shared_ptr<CloseThread>> ended;
        for (auto it = closes.begin(); it != closes.end();)
        {
            if ((*it)->ended)
            {
                ended.push_back (*it);
                it = closes.erase (it);
            }
            else
            {
                ++it;
            }
        }
        if (ended.empty())
            return;
        sl.unlock();
        for (auto& close : ended)
            close->thread.join();
        sl.lock();
    }
};

CloseList& closeList()
{
    static CloseList list;
    return list;
}

std::atomic<bool> pinned { false };
} // namespace

bool DeviceCloseThreads::run (std::function<void()> close, int timeoutMs)
{
    return closeList().run (std::move (close), timeoutMs);
}

int DeviceCloseThreads::numRunning()
{
    return closeList().numRunning();
}

bool DeviceCloseThreads::waitForAll (int timeoutMs)
{
    if (closeList().waitForAll (timeoutMs))
        return true;
    if (! pinned.exchange (true))
    {
        const bool kept = ModulePin::keepThisModuleLoaded();
        DiagnosticLog::appendEditorTrace (juce::String ("recorder: ") + juce::String (numRunning())
                                          + " device close(s) still running at shutdown; "
                                          + (kept ? "the module stays loaded" : "the module could not be kept loaded"));
    }
    return false;
}
