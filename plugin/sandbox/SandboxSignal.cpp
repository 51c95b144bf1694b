/*
 * Waits on a shared counter in two stages, first polling it in a short spin, then sleeping in
 * rounds and rereading it after each, so that a stray wake-up never counts as a change.
 */
#include "SandboxSignal.h"

#include <chrono>

namespace
{
std::int64_t nowMicros() noexcept
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}
} // namespace

SandboxSignal::~SandboxSignal()
{
    close();
}

bool SandboxSignal::waitWhileEquals (std::uint32_t unchanged, std::int64_t spinMicros, std::int64_t timeoutMicros) noexcept
{
    if (word == nullptr)
        return false;
    const auto start = nowMicros();
    const auto changed = [&] { return word->load (std::memory_order_acquire) != unchanged; };

    // A short spin: an answer often comes within microseconds, sooner than a sleep returns.
    for (int i = 0; ! changed(); ++i)
    {
        // The clock is read on one pass in 64, the first included, so a spinMicros of 0 ends the
        // spin at once.
        if ((i & 63) == 0 && nowMicros() - start >= spinMicros)
            break;
    }

    for (;;)
    {
        if (changed())
            return true;
        // With no limit, each sleep still asks for at most 50 ms.
        std::int64_t left = 50000;
        if (timeoutMicros >= 0)
        {
            left = timeoutMicros - (nowMicros() - start);
            if (left <= 0)
                return false;
        }
        sleepWhileEquals (unchanged, left);
    }
}
