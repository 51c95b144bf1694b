#pragma once

#include <cstdint>

/** The clock and process identity that every process of the session agrees on. */
class SessionClock
{
public:
    /** A monotonic millisecond tick, truncated to 32 bits (wraps after about 49 days). */
    static uint32_t tickCountMs() noexcept;
    static int32_t processId() noexcept;
};
