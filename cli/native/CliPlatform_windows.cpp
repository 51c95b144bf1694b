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
