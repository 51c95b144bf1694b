#include "../RollingLogFile.h"
#include "../SessionScope.h"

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

std::shared_ptr<void> RollingLogFile::lockAppends()
{
    // Renaming a file that other handles append to does not keep their lines in order on
    // every Windows file system implementation: the writers of the session take turns.
    constexpr DWORD waitMs = 1000;
    const auto name = juce::String ("Local\\Vintaro_Logs_v1") + SessionScope::nameSuffix();
    const HANDLE mutex = CreateMutexW (nullptr, FALSE, name.toWideCharPointer());
    if (mutex == nullptr)
        return nullptr;

    const DWORD waited = WaitForSingleObject (mutex, waitMs);
    // An abandoned mutex (its holder died) is ours all the same.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
    {
        CloseHandle (mutex);
        return nullptr; // write unordered rather than not at all
    }
    return std::shared_ptr<void> (mutex, [] (void* h) {
        ReleaseMutex (static_cast<HANDLE> (h));
        CloseHandle (static_cast<HANDLE> (h));
    });
}
