#pragma once

/** How long a request to a sandbox may wait for its answer on the calling thread. The host's
    message thread (where a host's window lives) waits at most messageThreadMaxMs, and within a
    scope (a restore, a save, a preparation of the whole chain) all its requests together wait
    no longer than that: what has not answered by then goes on without it. A thread that starts
    a sandbox waits as long as the plug-in takes; the watchdog ends one that hangs.

    Threads: any; a scope belongs to the thread that made it. */
class SandboxWaitScope
{
public:
    static constexpr int messageThreadMaxMs = 2000;
    static constexpr int otherThreadMaxMs = 60000;

    /** Until it ends, the calling thread's requests share one deadline (an enclosing scope's
        earlier one stays). */
    SandboxWaitScope();
    ~SandboxWaitScope();

    /** What the calling thread may still wait now, in ms (0 or more). */
    static int allowedWaitMs();

private:
    double previousDeadline;

    SandboxWaitScope (const SandboxWaitScope&) = delete;
    SandboxWaitScope& operator= (const SandboxWaitScope&) = delete;
};
