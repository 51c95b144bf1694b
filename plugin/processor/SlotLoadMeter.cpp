/*
 * Turns running totals from the audio thread into a smoothed load figure. update compares the
 * totals with those of the last accepted look and blends the result in.
 */
#include "SlotLoadMeter.h"

namespace
{
constexpr double lookSeconds = 0.25;
/** Each look's weight: a change shows within a second, one slow block does not jump. */
constexpr double newWeight = 0.5;
} // namespace

SlotLoadMeter::SlotLoadMeter (SlotLoadMeter&& other) noexcept { *this = std::move (other); }

SlotLoadMeter& SlotLoadMeter::operator= (SlotLoadMeter&& other) noexcept
{
    // The totals and the seen values must move together, or the next difference would be wrong.
    busyTicks.store (other.busyTicks.load());
    samples.store (other.samples.load());
    blocks.store (other.blocks.load());
    seenTicks = other.seenTicks;
    seenSamples = other.seenSamples;
    seenBlocks = other.seenBlocks;
    smoothed = other.smoothed;
    return *this;
}

SlotLoadMeter::Figure SlotLoadMeter::update (double sampleRate, double secondsPerTick) noexcept
{
    const auto nowBlocks = blocks.load (std::memory_order_relaxed);
    const auto nowSamples = samples.load (std::memory_order_relaxed);
    const auto nowTicks = busyTicks.load (std::memory_order_relaxed);
    const auto newSamples = nowSamples - seenSamples;
    // A look that is too short leaves the seen values alone, so audio adds up across calls: at 48
    // kHz it takes 12000 samples. The block test also prevents a division by zero below.
    if (sampleRate <= 0.0 || secondsPerTick <= 0.0 || nowBlocks == seenBlocks || (double) newSamples < lookSeconds * sampleRate)
        return smoothed;

    const double busySeconds = (double) (nowTicks - seenTicks) * secondsPerTick;
    Figure look;
    // 25 blocks of 480 samples at 48 kHz last 0.25 s; 25 ms of work gives 1000 microseconds per
    // block and a share of 0.1.
    look.microsecondsPerBlock = busySeconds * 1.0e6 / (double) (nowBlocks - seenBlocks);
    look.shareOfPeriod = busySeconds / ((double) newSamples / sampleRate);
    look.known = true;
    seenTicks = nowTicks;
    seenSamples = nowSamples;
    seenBlocks = nowBlocks;

    // The first look counts in full; blending it with the initial zeros would show half the load.
    if (! smoothed.known)
        smoothed = look;
    else
    {
        smoothed.microsecondsPerBlock += (look.microsecondsPerBlock - smoothed.microsecondsPerBlock) * newWeight;
        smoothed.shareOfPeriod += (look.shareOfPeriod - smoothed.shareOfPeriod) * newWeight;
    }
    return smoothed;
}
