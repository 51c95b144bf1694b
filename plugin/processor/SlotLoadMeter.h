#pragma once

#include <atomic>
#include <cstdint>

/** How much of the real-time budget one slot takes: the audio thread adds each block's
    clock ticks and length; the message thread turns what was added since its last look into
    microseconds per block and a share of the blocks' duration, smoothed so the figure can be
    read.

    Threads: addBlock on the audio thread (relaxed stores of its own counters, nothing else);
    update and figure on the message thread, which alone touches the smoothed figure. The
    counters are read one by one, so a look may split a block: an error of one block in the
    hundreds a look spans. Moving a meter is not atomic (slots move only between blocks). */
class SlotLoadMeter
{
public:
    struct Figure
    {
        double microsecondsPerBlock = 0.0;
        /** The time taken over the time the blocks last: 1 is the whole real-time budget. */
        double shareOfPeriod = 0.0;
        bool known = false;
    };

    SlotLoadMeter() = default;
    SlotLoadMeter (SlotLoadMeter&& other) noexcept;
    SlotLoadMeter& operator= (SlotLoadMeter&& other) noexcept;

    /** Audio thread. */
    void addBlock (std::uint64_t ticks, int numSamples) noexcept
    {
        busyTicks.store (busyTicks.load (std::memory_order_relaxed) + ticks, std::memory_order_relaxed);
        samples.store (samples.load (std::memory_order_relaxed) + (std::uint64_t) numSamples, std::memory_order_relaxed);
        blocks.store (blocks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    /** Message thread: takes in what was added since the last look once it spans at least a
        quarter of a second of audio, and gives the smoothed figure. */
    Figure update (double sampleRate, double secondsPerTick) noexcept;
    Figure figure() const noexcept { return smoothed; }

private:
    std::atomic<std::uint64_t> busyTicks { 0 }, samples { 0 }, blocks { 0 };
    std::uint64_t seenTicks = 0, seenSamples = 0, seenBlocks = 0;
    Figure smoothed;
};
