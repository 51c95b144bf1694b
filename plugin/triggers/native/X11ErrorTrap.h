#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

/** Catches the errors of one display connection while it lives (instead of Xlib's default,
    which ends the process), passing those of other connections on. Xlib's error handler is
    process-wide, so traps on different threads take turns. */
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap (Display* d) : turn (turnLock())
    {
        trapped = d;
        failed = false;
        previous = XSetErrorHandler (&handle);
    }

    ~X11ErrorTrap()
    {
        // A handler installed while the trap lived (the framework installs its own when its
        // window system starts, hosts install theirs) stays: putting the older one back would
        // leave Xlib's default, which ends the process at the next error.
        if (const auto current = XSetErrorHandler (previous); current != &handle)
            XSetErrorHandler (current);
        trapped = nullptr;
    }

    /** Whether a request of the trapped display failed (after an XSync). */
    static bool anyFailed() { return failed.load(); }

private:
    std::lock_guard<std::mutex> turn;

    static std::mutex& turnLock()
    {
        static std::mutex lock;
        return lock;
    }

    static int handle (Display* d, XErrorEvent* e)
    {
        if (d == trapped)
        {
            failed = true;
            return 0;
        }
        return previous != nullptr ? previous (d, e) : 0;
    }

    static inline Display* trapped = nullptr;
    static inline std::atomic<bool> failed { false };
    static inline XErrorHandler previous = nullptr;

    X11ErrorTrap (const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator= (const X11ErrorTrap&) = delete;
};
