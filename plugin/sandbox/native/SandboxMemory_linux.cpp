#include "../SandboxMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isPrivateAndLargeEnough (int fd, size_t numBytes)
{
    struct stat info {};
    return fstat (fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0
        && S_ISREG (info.st_mode) && (size_t) info.st_size >= numBytes;
}
} // namespace

SandboxMemory::~SandboxMemory()
{
    close();
}

juce::String SandboxMemory::platformName (const juce::String& baseName)
{
    return "/" + baseName;
}

bool SandboxMemory::nameExists (const juce::String& name)
{
    const int fd = shm_open (name.toRawUTF8(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}

bool SandboxMemory::create (const juce::String& name, size_t numBytes)
{
    close();
    // O_EXCL: a name somebody prepared for us is never used.
    const int fd = shm_open (name.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    createdName = name;

    if (ftruncate (fd, (off_t) numBytes) != 0)
    {
        ::close (fd);
        unlinkName();
        return false;
    }
    if (! adopt (fd, numBytes))
    {
        unlinkName();
        return false;
    }
    return true;
}

bool SandboxMemory::openExisting (const juce::String& name, size_t numBytes)
{
    close();
    const int fd = shm_open (name.toRawUTF8(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (! isPrivateAndLargeEnough (fd, numBytes))
    {
        ::close (fd);
        return false;
    }
    createdName = name;
    return adopt (fd, numBytes);
}

bool SandboxMemory::adopt (intptr_t fd, size_t numBytes)
{
    void* mapped = mmap (nullptr, numBytes, PROT_READ | PROT_WRITE, MAP_SHARED, (int) fd, 0);
    if (mapped == MAP_FAILED)
    {
        ::close ((int) fd);
        return false;
    }
    view = mapped;
    mappedBytes = numBytes;
    handle = fd;
    return true;
}

void SandboxMemory::unlinkName()
{
    if (createdName.isNotEmpty())
        shm_unlink (createdName.toRawUTF8());
    createdName.clear();
}

void SandboxMemory::close()
{
    unlinkName();
    if (view != nullptr)
        munmap (view, mappedBytes);
    if (handle >= 0)
        ::close ((int) handle);
    view = nullptr;
    mappedBytes = 0;
    handle = -1;
}
