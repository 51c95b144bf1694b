#include "../RecorderOwnerLock.h"
#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/SessionScope.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Reached by this user alone: a real directory (not a link, which could be pointed
    elsewhere), owned by this user, that nobody else may enter or change. */
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info {};
    return lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
           && info.st_uid == geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

/** folder, made with mode 0700 when missing, if it is this user's alone. A name in a folder
    others can write to may have been made by someone else first: it is checked, never trusted. */
bool makePrivateFolder (const juce::File& folder)
{
    mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU); // fails harmlessly when it exists
    return isPrivateFolder (folder);
}

/** The user's cache folder: XDG_CACHE_HOME when it is a full path, else ~/.cache. */
juce::File cacheHome()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    if (configured.isNotEmpty() && juce::File::isAbsolutePath (configured))
        return juce::File (configured);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
}

RecorderOwnerLock::Folder lockFolder()
{
    return RecorderOwnerLock::chooseFolder (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}),
                                            juce::File ("/tmp"), cacheHome());
}

juce::String lockFileIn (const juce::File& folder)
{
    if (folder == juce::File())
        return {};
    auto name = juce::String (RecorderOwnerLock::baseName) + "_u" + juce::String ((juce::int64) geteuid());
    name << SessionScope::nameSuffix();
    return folder.getChildFile (name + ".lock").getFullPathName();
}

/** Someone else's file, or one others may open, could be held or removed by them. */
bool isPrivateLockFile (int fd)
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

RecorderOwnerLock::Folder RecorderOwnerLock::chooseFolder (const juce::String& runtimeDir, const juce::File& sharedTemp,
                                                           const juce::File& cache)
{
    if (runtimeDir.isNotEmpty() && juce::File::isAbsolutePath (runtimeDir) && isPrivateFolder (juce::File (runtimeDir)))
        return { juce::File (runtimeDir), {} };

    const auto perUser = sharedTemp.getChildFile ("Vintaro-" + juce::String ((juce::int64) geteuid()));
    if (makePrivateFolder (perUser))
        return { perUser, {} };

    const auto fallback = cache.getChildFile ("Vintaro");
    cache.createDirectory();
    const juce::String why = perUser.getFullPathName() + " is not this user's alone (another user's, a link or open to others)";
    if (makePrivateFolder (fallback))
        return { fallback, why + "; the recorder lock lies in " + fallback.getFullPathName() };
    return { {}, why + ", nor is " + fallback.getFullPathName() + ": this process never takes the recorder" };
}

juce::String RecorderOwnerLock::platformName()
{
    return lockFileIn (lockFolder().folder);
}

bool RecorderOwnerLock::open()
{
    if (isOpen())
        return true;
    const auto choice = lockFolder();
    if (choice.fallbackNote.isNotEmpty() && ! fallbackLogged)
    {
        // Once per lock: a controller that cannot open it retries every two seconds.
        DiagnosticLog::appendEditorTrace ("recorder lock: " + choice.fallbackNote);
        fallbackLogged = true;
    }
    const auto path = lockFileIn (choice.folder);
    if (path.isEmpty())
        return false;
    const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (! isPrivateLockFile (fd))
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
