/*
 * Identifies files by device and inode after following links, and turns the file-size signal into
 * an ordinary write error.
 */
#include "../CliPlatform.h"

#include <csignal>
#include <sys/stat.h>

bool CliPlatform::isSameFile (const juce::File& a, const juce::File& b)
{
    struct stat first {}, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void CliPlatform::letWritesFailPastFileSizeLimit()
{
    // While ignored, the oversized write returns EFBIG instead of ending the process.
    std::signal (SIGXFSZ, SIG_IGN);
}
