#include "../CliPlatform.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <optional>

namespace
{
struct FileId
{
    DWORD volume, high, low;
};

std::optional<FileId> fileId (const juce::File& file)
{
    // No access asked: only the file's identity is read. Backup semantics open folders too.
    const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);
    if (! ok)
        return std::nullopt;
    return FileId { info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow };
}
} // namespace

bool CliPlatform::isSameFile (const juce::File& a, const juce::File& b)
{
    const auto first = fileId (a), second = fileId (b);
    return first && second && first->volume == second->volume && first->high == second->high && first->low == second->low;
}

void CliPlatform::letWritesFailPastFileSizeLimit()
{
    // Windows has no file-size limit that ends a process: a write that cannot be done fails.
}

bool CliPlatform::keepAccess (const juce::File& replaced, const juce::File& replacement)
{
    // Access here is the file's ACL, which a file made in the folder inherits as the old one
    // did; what a file carries itself is its attributes (read-only, hidden, archive...).
    const DWORD attributes = GetFileAttributesW (replaced.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES
        && SetFileAttributesW (replacement.getFullPathName().toWideCharPointer(), attributes & ~FILE_ATTRIBUTE_READONLY) != 0;
}

bool CliPlatform::syncFolder (const juce::File&)
{
    // NTFS journals the rename itself; a folder cannot be flushed by a program without backup
    // rights.
    return true;
}
