#include "../SandboxMemory.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

// Named mappings vanish with their last handle, so "unnaming" has nothing to do here. "Local\"
// keeps the name inside the user's logon session; the default security of the creator's
// token admits this user only (and the system). A section backed by the paging file has the
// size it was created with for good.

SandboxMemory::~SandboxMemory()
{
    close();
}

juce::String SandboxMemory::platformName (const juce::String& baseName)
{
    return "Local\\" + baseName;
}

bool SandboxMemory::nameExists (const juce::String& name)
{
    HANDLE mapping = OpenFileMappingW (FILE_MAP_READ, FALSE, name.toWideCharPointer());
    if (mapping == nullptr)
        return false;
    CloseHandle (mapping);
    return true;
}

bool SandboxMemory::create (const juce::String& name, size_t numBytes)
{
    close();
    HANDLE mapping = CreateFileMappingW (INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                         (DWORD) ((juce::uint64) numBytes >> 32), (DWORD) numBytes,
                                         name.toWideCharPointer());
    if (mapping == nullptr)
        return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle (mapping);
        return false;
    }
    if (! adopt ((intptr_t) mapping, numBytes))
        return false;
    createdName = name;
    return true;
}

juce::String SandboxMemory::getPeerName() const
{
    return createdName;
}

bool SandboxMemory::openExisting (const juce::String& name, size_t numBytes)
{
    close();
    HANDLE mapping = OpenFileMappingW (FILE_MAP_ALL_ACCESS, FALSE, name.toWideCharPointer());
    if (mapping == nullptr)
        return false;
    // A view larger than the mapping fails, so a short block is refused here.
    return adopt ((intptr_t) mapping, numBytes);
}

bool SandboxMemory::adopt (intptr_t mapping, size_t numBytes)
{
    void* mapped = MapViewOfFile ((HANDLE) mapping, FILE_MAP_ALL_ACCESS, 0, 0, numBytes);
    if (mapped == nullptr)
    {
        CloseHandle ((HANDLE) mapping);
        return false;
    }
    view = mapped;
    mappedBytes = numBytes;
    handle = mapping;
    return true;
}

void SandboxMemory::unlinkName()
{
    createdName.clear();
}

void SandboxMemory::close()
{
    if (view != nullptr)
        UnmapViewOfFile (view);
    if (handle != -1)
        CloseHandle ((HANDLE) handle);
    view = nullptr;
    mappedBytes = 0;
    handle = -1;
    createdName.clear();
}
