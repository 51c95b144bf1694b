#pragma once

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
 #include <x86intrin.h>
#elif defined(_M_X64) || defined(_M_IX86)
 #include <intrin.h>
#endif

/** The cheapest clock the processor has, for timing every slot of every block: the
    processor's time-stamp counter where there is one (a few nanoseconds a read, constant
    rate on every processor of the last fifteen years), the steady clock elsewhere. Ticks
    become seconds through a rate measured against the steady clock since the program
    started (see start), which is exact to a few parts per million after the first tenth of a second.

    Threads: now is called on the audio thread (no lock, no system call where the counter
    exists); secondsPerTick on any other thread. */
class CycleClock
{
public:
    static std::uint64_t now() noexcept
    {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
        return (std::uint64_t) __rdtsc();
#else
        return (std::uint64_t) std::chrono::steady_clock::now().time_since_epoch().count();
#endif
    }

    /** Starts measuring the rate (the first call of either function does). */
    static void start() noexcept { origin(); }

    /** Seconds per tick, or 0 while the rate is not known well enough yet. */
    static double secondsPerTick() noexcept
    {
        const auto ticks = now() - origin().ticks;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - origin().time;
        constexpr double enoughSeconds = 0.05;
        if (elapsed.count() < enoughSeconds || ticks == 0)
            return 0.0;
        return elapsed.count() / (double) ticks;
    }

private:
    struct Origin
    {
        std::uint64_t ticks = now();
        std::chrono::steady_clock::time_point time = std::chrono::steady_clock::now();
    };

    static const Origin& origin() noexcept
    {
        static const Origin first;
        return first;
    }
};
