/*
 * Reads the system's monotonic clock, which changes to the wall-clock time do not move, and the
 * process id.
 */
#include "../SessionClock.h"

#include <time.h>
#include <unistd.h>

uint32_t SessionClock::tickCountMs() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before multiplying: 5 s and 250000000 ns give 5250.
    return (uint32_t) ((uint64_t) now.tv_sec * 1000u + (uint64_t) now.tv_nsec / 1000000u);
}

int32_t SessionClock::processId() noexcept
{
    return (int32_t) getpid();
}
