#pragma once

#include <juce_core/juce_core.h>

/** The claim on the recorder and the floating window: at most one process of the user's
    session holds it at a time. Windows: the named mutex "Local\Vintaro_RecorderOwner_v1";
    elsewhere a lock on a file only this user can open. The lock goes when its process ends,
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

    /** The platform's name for the lock, with "_" + VINTARO_SESSION_SCOPE when that is set. */
    static juce::String platformName();

private:
    intptr_t handle = -1;
    bool held = false;

    void close();

    JUCE_DECLARE_NON_COPYABLE (RecorderOwnerLock)
};
