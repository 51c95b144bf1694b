#pragma once

/** Process ids and the sandbox's tie to its host. Any thread. */
class ProcessIdentity
{
public:
    static int current();
    /** Whether a process with this id still runs (and is not a zombie on Linux). */
    static bool isRunning (int pid);
    /** Whether pid is a running process that this process started. */
    static bool isChildOfThisProcess (int pid);
    /** Ends a process at once, as a crash would. */
    static bool terminate (int pid);
    /** Windows: puts the process into a job that ends it when this process ends, however it
        ends. Linux: nothing to do here (the sandbox watches its parent itself). */
    static bool tieToThisProcess (int pid);
};
