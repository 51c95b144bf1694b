#include "../RollingLogFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void RollingLogFile::rollOver (const juce::File& file)
{
    const auto path = file.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;

    // Others that found the same file full wait here; by then the path names a new file, or
    // none, and they leave it alone. Appends take no lock.
    if (flock (fd, LOCK_EX) == 0)
    {
        struct stat held {}, current {};
        if (fstat (fd, &held) == 0 && held.st_size >= limitBytes && ::stat (path.toRawUTF8(), &current) == 0
            && held.st_dev == current.st_dev && held.st_ino == current.st_ino)
            ::rename (path.toRawUTF8(), olderFile (file).getFullPathName().toRawUTF8());
        flock (fd, LOCK_UN);
    }
    ::close (fd);
}

bool RollingLogFile::appendAtEnd (const juce::File& file, const void* data, size_t numBytes)
{
    // O_APPEND moves to the end and writes in one step, whoever else appends meanwhile.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    ssize_t written = -1;
    do
        written = ::write (fd, data, numBytes);
    while (written < 0 && errno == EINTR);
    ::close (fd);
    return written == (ssize_t) numBytes;
}

std::shared_ptr<void> RollingLogFile::lockAppends()
{
    // Appends with O_APPEND and the rename through the measured file keep lines whole and
    // in order without a lock.
    return nullptr;
}
