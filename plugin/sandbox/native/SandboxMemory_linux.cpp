#include "../SandboxMemory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// The block is a memory file with no name in any folder: the sandbox opens it through the
// host's descriptor (/proc/<host>/fd/<n>, which the system lets only this user's processes
// follow) and closes it once mapped; the host closes its own once the sandbox has it. Seals
// fix its size, so neither side can shrink it under the other's mapping.

#ifndef MFD_CLOEXEC
 #define MFD_CLOEXEC 0x0001U
 #define MFD_ALLOW_SEALING 0x0002U
#endif
#ifndef F_ADD_SEALS
 #define F_ADD_SEALS 1033
 #define F_GET_SEALS 1034
 #define F_SEAL_SEAL 0x0001
 #define F_SEAL_SHRINK 0x0002
 #define F_SEAL_GROW 0x0004
#endif

namespace
{
constexpr int sizeSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

bool isPrivateAndLargeEnough (int fd, size_t numBytes)
{
    struct stat info {};
    return fstat (fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0
        && S_ISREG (info.st_mode) && (size_t) info.st_size >= numBytes;
}

bool hasFixedSize (int fd)
{
    const int seals = fcntl (fd, F_GET_SEALS);
    return seals >= 0 && (seals & sizeSeals) == sizeSeals;
}

/** What /proc shows as the target of a descriptor of a memory file of that name. */
juce::String linkTargetFor (const juce::String& name)
{
    return "/memfd:" + name.trimCharactersAtStart ("/") + " (deleted)";
}

juce::String readLink (const juce::String& path)
{
    char target[512] {};
    const auto length = readlink (path.toRawUTF8(), target, sizeof (target) - 1);
    return length > 0 ? juce::String::fromUTF8 (target, (int) length) : juce::String();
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
    // Only a descriptor keeps it reachable; the sandbox closes its own at once, so the host's
    // are the ones that count.
    const auto wanted = linkTargetFor (name);
    DIR* folder = opendir ("/proc/self/fd");
    if (folder == nullptr)
        return false;
    bool found = false;
    while (auto* entry = readdir (folder))
        if (entry->d_name[0] != '.' && readLink (juce::String ("/proc/self/fd/") + juce::String (entry->d_name)) == wanted)
            found = true;
    closedir (folder);
    return found;
}

bool SandboxMemory::create (const juce::String& name, size_t numBytes)
{
    close();
    const int fd = (int) syscall (SYS_memfd_create, name.trimCharactersAtStart ("/").toRawUTF8(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    const bool ready = fchmod (fd, S_IRUSR | S_IWUSR) == 0 && ftruncate (fd, (off_t) numBytes) == 0
                    && fcntl (fd, F_ADD_SEALS, sizeSeals) == 0;
    if (! ready)
    {
        ::close (fd);
        return false;
    }
    if (! adopt (fd, numBytes))
        return false;
    createdName = name;
    return true;
}

juce::String SandboxMemory::getPeerName() const
{
    if (createdName.isEmpty() || handle < 0)
        return {};
    return "/proc/" + juce::String ((int) getpid()) + "/fd/" + juce::String ((int) handle);
}

bool SandboxMemory::openExisting (const juce::String& peerName, size_t numBytes)
{
    close();
    if (! peerName.startsWith ("/proc/"))
        return false;
    const int fd = ::open (peerName.toRawUTF8(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (! isPrivateAndLargeEnough (fd, numBytes) || ! hasFixedSize (fd))
    {
        ::close (fd);
        return false;
    }
    if (! adopt (fd, numBytes))
        return false;
    // The mapping is all the sandbox needs: it keeps no handle that could do more.
    ::close ((int) handle);
    handle = -1;
    return true;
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
    // The name is the descriptor: closing it leaves the mapping.
    createdName.clear();
    if (handle >= 0)
        ::close ((int) handle);
    handle = -1;
}

void SandboxMemory::close()
{
    unlinkName();
    if (view != nullptr)
        munmap (view, mappedBytes);
    view = nullptr;
    mappedBytes = 0;
}
