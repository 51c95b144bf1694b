#include "../RollingLogFile.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace
{
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
} // namespace

void RollingLogFile::rollOver (const juce::File& file)
{
    // The file is renamed through a handle to it, so only the file measured full can move,
    // whatever else appears at the path meanwhile; every handle here lets it be renamed.
    const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | DELETE, shareAll, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;

    LARGE_INTEGER size {};
    if (GetFileSizeEx (handle, &size) && size.QuadPart >= limitBytes)
    {
        const auto target = olderFile (file).getFullPathName();
        const auto nameBytes = (size_t) target.length() * sizeof (WCHAR);
        std::vector<char> buffer (sizeof (FILE_RENAME_INFO) + nameBytes);
        auto* info = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
        info->ReplaceIfExists = TRUE;
        info->RootDirectory = nullptr;
        info->FileNameLength = (DWORD) nameBytes;
        memcpy (info->FileName, target.toWideCharPointer(), nameBytes);
        SetFileInformationByHandle (handle, FileRenameInfo, info, (DWORD) buffer.size());
    }
    CloseHandle (handle);
}

bool RollingLogFile::appendAtEnd (const juce::File& file, const void* data, size_t numBytes)
{
    // With append access alone, every write goes to the end in one step, whoever else
    // appends meanwhile.
    const HANDLE handle = CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_APPEND_DATA, shareAll, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    DWORD written = 0;
    const bool ok = WriteFile (handle, data, (DWORD) numBytes, &written, nullptr) && written == (DWORD) numBytes;
    CloseHandle (handle);
    return ok;
}
