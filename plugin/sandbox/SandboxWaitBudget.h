#pragma once

#include <atomic>
#include <cstdint>

/** The time the sandboxed slots of one chain may wait for their sandboxes within one host
    block, together: a share of the block's period from its start. Each slot waits only for
    what the slots before it left, so however many sandboxes stall, the chain gives the host
    its block in time.

    Threads: the audio thread only (the fields are atomic so that a chain's budget may be
    handed to a slot from the message thread while the audio thread reads it). */
class SandboxWaitBudget
{
public:
    /** Share of a block's period the whole chain may spend waiting for sandboxes. */
    static constexpr double shareOfBlock = 0.5;

    /** A host block of numSamples at sampleRate starts now. */
    void beginBlock (int numSamples, double sampleRate) noexcept;
    /** What is left of this block's budget, in microseconds (0 when spent). */
    std::int64_t microsLeft() const noexcept;

    static std::int64_t nowMicros() noexcept;

private:
    std::atomic<std::int64_t> deadlineMicros { 0 };
};
