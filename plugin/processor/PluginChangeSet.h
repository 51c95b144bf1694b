#pragma once

#include <array>
#include <atomic>

/** The hosted plug-ins that reported a change since the kept state last took theirs, so a
    refresh asks only those for their states (a sandboxed one's comes over a pipe).

    Lock-free: a plug-in reports from any thread, its audio thread included. More plug-ins
    than places count as every plug-in changed.

    Threads: mark on any thread; takeAll on the message thread. */
class PluginChangeSet
{
public:
    static constexpr int places = 64;

    void mark (const void* plugin) noexcept
    {
        for (auto& place : changed)
        {
            const void* seen = place.load (std::memory_order_acquire);
            if (seen == plugin)
                return;
            if (seen == nullptr && place.compare_exchange_strong (seen, plugin))
                return;
            if (seen == plugin)
                return;
        }
        overflow = true;
    }

    /** What changed since the last call: each plug-in handed to `each`; false when the set
        overflowed (take every plug-in as changed). */
    template <typename Fn>
    bool takeAll (Fn&& each) noexcept
    {
        const bool complete = ! overflow.exchange (false);
        for (auto& place : changed)
            if (const void* plugin = place.exchange (nullptr))
                each (plugin);
        return complete;
    }

private:
    std::array<std::atomic<const void*>, places> changed {};
    std::atomic<bool> overflow { false };
};
