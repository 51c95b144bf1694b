#pragma once

#include <juce_core/juce_core.h>

/** The claim on the recorder and the floating window: at most one process of the user's
    session holds it at a time. Windows: the named mutex "Local\Vintaro_RecorderOwner_v1"
    (the session's own namespace); elsewhere a lock on a file only this user can open, in a
    folder only this user can reach (see chooseFolder). The lock goes when its process ends,
    however it ends. On Windows the thread that acquired it must release it. */
class RecorderOwnerLock
{
public:
    static constexpr const char* baseName = "Vintaro_RecorderOwner_v1";

    RecorderOwnerLock() = default;
    ~RecorderOwnerLock();

    /** Creates or opens the session's lock; false when the system refuses it. */
    bool open();
    bool isOpen() const noexcept { return handle != -1; }

    /** Takes the lock without waiting: true when this process holds it now, also when the
        previous holder ended without letting go. */
    bool tryAcquire();
    void release();
    bool isHeld() const noexcept { return held; }

    /** The platform's name for the lock, with "_" + VINTARO_SESSION_SCOPE when that is set;
        empty when there is no safe place for it. */
    static juce::String platformName();

#if ! JUCE_WINDOWS
    /** A folder for the lock file and, when it is not the first choice, why (for the log). */
    struct Folder
    {
        juce::File folder; // none when no choice is safe
        juce::String fallbackNote;
    };

    /** runtimeDir (the session's XDG_RUNTIME_DIR) when it is this user's alone; else the folder
        "Vintaro-<uid>" in sharedTemp, made with mode 0700 and used only when it is a real
        folder (no link) owned by this user that nobody else may enter, since another user
        could have made that name first; else "Vintaro" in cache (the home's cache folder),
        made and checked the same way. */
    static Folder chooseFolder (const juce::String& runtimeDir, const juce::File& sharedTemp, const juce::File& cache);
#endif

private:
    intptr_t handle = -1;
    bool held = false;
#if ! JUCE_WINDOWS
    bool fallbackLogged = false;
#endif

    void close();

    JUCE_DECLARE_NON_COPYABLE (RecorderOwnerLock)
};
