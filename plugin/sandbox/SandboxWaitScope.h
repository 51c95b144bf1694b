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
    /** A thread starting a sandbox waits longer than the watchdog lets a hung one live: the
        watchdog, not a timeout, tells a hang from a plug-in that takes long. */
    static constexpr int startingThreadMaxMs = 180000;

    enum class Kind
    {
        shared,  ///< one deadline for the thread's requests (an enclosing scope's earlier one stays)
        starting ///< the thread starts a sandbox: each request may wait up to startingThreadMaxMs
    };

    explicit SandboxWaitScope (Kind kind = Kind::shared);
    ~SandboxWaitScope();

    /** What the calling thread may still wait now, in ms (0 or more). */
    static int allowedWaitMs();

private:
    double previousDeadline;
    int previousCap;

    SandboxWaitScope (const SandboxWaitScope&) = delete;
    SandboxWaitScope& operator= (const SandboxWaitScope&) = delete;
};
