/*
 * File identity, permissions and flushing through POSIX calls, where a failed call comes back as
 * false.
 */
#include "../CliPlatform.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CliPlatform::isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first {}, second {};
    // stat follows symbolic links, so a link and its target count as the same file.
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void CliPlatform::letWritesFailPastFileSizeLimit()
{
    // By default this signal ends the process; ignored, the write fails with EFBIG instead.
    std::signal (SIGXFSZ, SIG_IGN);
}

bool CliPlatform::keepAccess (const juce::File& replaced, const juce::File& replacement)
{
    struct stat info {};
    return stat (replaced.getFullPathName().toRawUTF8(), &info) == 0
        && chmod (replacement.getFullPathName().toRawUTF8(), info.st_mode & 07777) == 0;
}

bool CliPlatform::syncFolder (const juce::File& folder)
{
    const int fd = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The descriptor is closed even when fsync fails.
    const bool synced = fsync (fd) == 0;
    return close (fd) == 0 && synced;
}
