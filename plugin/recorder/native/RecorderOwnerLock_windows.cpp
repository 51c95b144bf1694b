#include "../RecorderOwnerLock.h"
#include "../../common/SessionScope.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

RecorderOwnerLock::~RecorderOwnerLock()
{
    release();
    close();
}

juce::String RecorderOwnerLock::platformName()
{
    // "Local\" keeps the mutex inside the user's logon session.
    auto name = juce::String ("Local\\") + baseName;
    return name + SessionScope::nameSuffix();
}

bool RecorderOwnerLock::open()
{
    if (! isOpen())
        if (HANDLE mutex = CreateMutexW (nullptr, FALSE, platformName().toWideCharPointer()))
            handle = (intptr_t) mutex;
    return isOpen();
}

bool RecorderOwnerLock::tryAcquire()
{
    if (held || ! isOpen())
        return held;
    // An abandoned mutex (its holder died) now belongs to this thread just the same; not
    // counting it would leave it held once more than it is ever released.
    const DWORD result = WaitForSingleObject ((HANDLE) handle, 0);
    held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return held;
}

void RecorderOwnerLock::release()
{
    if (held)
        ReleaseMutex ((HANDLE) handle);
    held = false;
}

void RecorderOwnerLock::close()
{
    if (isOpen())
        CloseHandle ((HANDLE) handle);
    handle = -1;
}
