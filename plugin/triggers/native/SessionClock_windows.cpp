/*
 * Takes both values straight from Win32; GetTickCount is already a wrapping 32-bit millisecond
 * count.
 */
#include "../SessionClock.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

uint32_t SessionClock::tickCountMs() noexcept
{
    return (uint32_t) GetTickCount();
}

int32_t SessionClock::processId() noexcept
{
    return (int32_t) GetCurrentProcessId();
}
