#include "../SandboxSignal.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

// Waiting on an address works only inside one process here, so a named auto-reset event
// carries the wake-up; the word still decides. Event waits count whole milliseconds: what is
// left below one is spent yielding.

juce::String SandboxSignal::platformName (const juce::String& baseName)
{
    return "Local\\" + baseName;
}

bool SandboxSignal::open (std::atomic<std::uint32_t>& w, const juce::String& name, bool create)
{
    close();
    HANDLE handle = nullptr;
    if (create)
    {
        handle = CreateEventW (nullptr, FALSE, FALSE, name.toWideCharPointer());
        if (handle != nullptr && GetLastError() == ERROR_ALREADY_EXISTS)
        {
            CloseHandle (handle);
            handle = nullptr;
        }
    }
    else
    {
        handle = OpenEventW (EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name.toWideCharPointer());
    }
    if (handle == nullptr)
        return false;
    event = (intptr_t) handle;
    word = &w;
    return true;
}

void SandboxSignal::close()
{
    if (event != 0)
        CloseHandle ((HANDLE) event);
    event = 0;
    word = nullptr;
}

void SandboxSignal::notify() noexcept
{
    if (event != 0)
        SetEvent ((HANDLE) event);
}

bool SandboxSignal::sleepWhileEquals (std::uint32_t unchanged, std::int64_t micros) noexcept
{
    if (micros >= 1000)
        return WaitForSingleObject ((HANDLE) event, (DWORD) (micros / 1000)) == WAIT_OBJECT_0;
    SwitchToThread();
    return word->load (std::memory_order_acquire) != unchanged;
}
