#include "../SharedMemoryBlock.h"
#include "../../common/SessionScope.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

SharedMemoryBlock::~SharedMemoryBlock()
{
    close();
}

juce::String SharedMemoryBlock::platformName (const juce::String& baseName)
{
    // "Local\" keeps the object inside the user's logon session: processes of other sessions
    // (other users) neither see nor can pre-create it.
    auto name = "Local\\" + baseName;
    return name + SessionScope::nameSuffix();
}

SharedMemoryBlock::OpenResult SharedMemoryBlock::open (const juce::String& baseName, size_t numBytes)
{
    if (view != nullptr)
        return OpenResult::opened;

    // Backed by the page file; a new mapping is zero-filled. An existing one keeps its size,
    // and a view larger than that fails below instead of reading past it.
    HANDLE mapping = CreateFileMappingW (INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                         (DWORD) ((juce::uint64) numBytes >> 32), (DWORD) numBytes,
                                         platformName (baseName).toWideCharPointer());
    if (mapping == nullptr)
        return OpenResult::unavailable;

    void* mapped = MapViewOfFile (mapping, FILE_MAP_ALL_ACCESS, 0, 0, numBytes);
    if (mapped == nullptr)
    {
        CloseHandle (mapping);
        return OpenResult::viewUnavailable;
    }

    view = mapped;
    mappedBytes = numBytes;
    handle = (intptr_t) mapping;
    return OpenResult::opened;
}

void SharedMemoryBlock::close()
{
    if (view != nullptr)
        UnmapViewOfFile (view);
    if (handle != -1)
        CloseHandle ((HANDLE) handle);
    view = nullptr;
    mappedBytes = 0;
    handle = -1;
}
