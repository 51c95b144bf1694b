#pragma once

/** Ends this process as soon as the process that started it is gone, whatever way it went:
    a sandbox must never outlive its host. */
class ParentWatch
{
public:
    /** Watches hostPid from a thread of its own; ends the process at once when hostPid is not
        (or no longer) this process's parent. */
    static void start (int hostPid);
};
