/*
 * Turns a block's period into a deadline on the steady clock, against which the remaining wait is
 * measured until the next block replaces it.
 */
#include "SandboxWaitBudget.h"

#include <algorithm>
#include <chrono>

std::int64_t SandboxWaitBudget::nowMicros() noexcept
{
    using namespace std::chrono;
    return duration_cast<microseconds> (steady_clock::now().time_since_epoch()).count();
}

void SandboxWaitBudget::beginBlock (int numSamples, double sampleRate) noexcept
{
    // Bounded even if the host never told the rate.
    const double rate = std::max (8000.0, sampleRate);
    // 512 samples at 48000 Hz last about 10666 µs, so the share is 5333 µs.
    const auto share = (std::int64_t) (std::max (0, numSamples) / rate * 1.0e6 * shareOfBlock);
    deadlineMicros.store (nowMicros() + share, std::memory_order_relaxed);
}

std::int64_t SandboxWaitBudget::microsLeft() const noexcept
{
    return std::max<std::int64_t> (0, deadlineMicros.load (std::memory_order_relaxed) - nowMicros());
}
