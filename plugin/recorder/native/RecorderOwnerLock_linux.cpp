#include "../RecorderOwnerLock.h"
#include "../../common/SessionScope.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The user's runtime folder when there is one, else the shared temporary folder with the
    user id in the name. */
juce::File lockFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        return juce::File (runtime);
    return juce::File ("/tmp");
}

/** Someone else's file, or one others may open, could be held or removed by them. */
bool isPrivateToThisUser (int fd)
{
    struct stat info {};
    return fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == geteuid()
           && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
} // namespace

RecorderOwnerLock::~RecorderOwnerLock()
{
    release();
    close();
}

juce::String RecorderOwnerLock::platformName()
{
    auto name = juce::String (baseName) + "_u" + juce::String ((juce::int64) geteuid());
    name << SessionScope::nameSuffix();
    return lockFolder().getChildFile (name + ".lock").getFullPathName();
}

bool RecorderOwnerLock::open()
{
    if (isOpen())
        return true;
    const int fd = ::open (platformName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (! isPrivateToThisUser (fd))
    {
        ::close (fd);
        return false;
    }
    handle = fd;
    return true;
}

bool RecorderOwnerLock::tryAcquire()
{
    if (held || ! isOpen())
        return held;
    // The kernel drops the lock when the process ends, crash or not.
    held = flock ((int) handle, LOCK_EX | LOCK_NB) == 0;
    return held;
}

void RecorderOwnerLock::release()
{
    if (held)
        flock ((int) handle, LOCK_UN);
    held = false;
}

void RecorderOwnerLock::close()
{
    if (isOpen())
        ::close ((int) handle);
    handle = -1;
}
