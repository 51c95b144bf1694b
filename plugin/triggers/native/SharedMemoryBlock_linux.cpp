#include "../SharedMemoryBlock.h"
#include "plugin/common/SessionScope.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Only a regular object of our own user, open to nobody else, may be used: another user
    could otherwise pre-create the name to read or forge the channel. */
bool isPrivateSharedObject (int fd)
{
    struct stat info {};
    return fstat (fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool hasAtLeast (int fd, size_t numBytes)
{
    struct stat info {};
    return fstat (fd, &info) == 0 && (size_t) info.st_size >= numBytes;
}
} // namespace

SharedMemoryBlock::~SharedMemoryBlock()
{
    close();
}

juce::String SharedMemoryBlock::platformName (const juce::String& baseName)
{
    auto name = "/" + baseName + "_u" + juce::String ((juce::int64) geteuid());
    return name + SessionScope::nameSuffix();
}

SharedMemoryBlock::OpenResult SharedMemoryBlock::open (const juce::String& baseName, size_t numBytes)
{
    if (view != nullptr)
        return OpenResult::opened;

    const auto name = platformName (baseName);
    const int fd = shm_open (name.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return OpenResult::unavailable;

    // A new object has size 0; growing it zero-fills. An existing one is never shrunk.
    if (! isPrivateSharedObject (fd) || (! hasAtLeast (fd, numBytes) && ftruncate (fd, (off_t) numBytes) != 0))
    {
        ::close (fd);
        return OpenResult::unavailable;
    }

    void* mapped = mmap (nullptr, numBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
    {
        ::close (fd);
        return OpenResult::viewUnavailable;
    }

    view = mapped;
    mappedBytes = numBytes;
    handle = fd;
    return OpenResult::opened;
}

void SharedMemoryBlock::close()
{
    if (view != nullptr)
        munmap (view, mappedBytes);
    if (handle >= 0)
        ::close ((int) handle);
    view = nullptr;
    mappedBytes = 0;
    handle = -1;
}
