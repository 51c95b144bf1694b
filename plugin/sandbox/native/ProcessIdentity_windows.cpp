/*
 * Looks up, ends and ties processes by numeric id. Each query opens its own handle or snapshot and
 * closes it before returning, so nothing is kept between calls except the job handle. That job is
 * made the first time a process is tied, and later ties reuse it.
 */
#include "../ProcessIdentity.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>

namespace
{
/** One job for every sandbox of this process; its handle closes only when this process ends,
    and closing it ends the sandboxes. */
HANDLE sandboxJob()
{
    // The static initialiser runs once, even with several callers at the same time. If creation
    // fails, the null is kept and every later tie returns false.
    static HANDLE job = [] {
        HANDLE created = CreateJobObjectW (nullptr, nullptr);
        if (created != nullptr)
        {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject (created, JobObjectExtendedLimitInformation, &limits, sizeof (limits));
        }
        return created;
    }();
    return job;
}
} // namespace

int ProcessIdentity::current()
{
    return (int) GetCurrentProcessId();
}

bool ProcessIdentity::isRunning (int pid)
{
    HANDLE process = OpenProcess (SYNCHRONIZE, FALSE, (DWORD) pid);
    if (process == nullptr)
        return false;
    // A process handle becomes signalled when the process ends, so a zero-length wait is a poll: a
    // timeout means it still runs. An ended process can still be opened while someone holds a
    // handle to it, so opening alone proves nothing.
    const bool running = WaitForSingleObject (process, 0) == WAIT_TIMEOUT;
    CloseHandle (process);
    return running;
}

bool ProcessIdentity::isChildOfThisProcess (int pid)
{
    HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry {};
    // Process32FirstW fails unless the size is filled in first.
    entry.dwSize = sizeof (entry);
    bool child = false;
    for (BOOL more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        if (entry.th32ProcessID == (DWORD) pid)
            child = entry.th32ParentProcessID == GetCurrentProcessId();
    CloseHandle (snapshot);
    return child && isRunning (pid);
}

bool ProcessIdentity::terminate (int pid)
{
    HANDLE process = OpenProcess (PROCESS_TERMINATE, FALSE, (DWORD) pid);
    if (process == nullptr)
        return false;
    const bool ended = TerminateProcess (process, 1) != 0;
    CloseHandle (process);
    return ended;
}

bool ProcessIdentity::tieToThisProcess (int pid)
{
    HANDLE job = sandboxJob();
    // Assigning a process to a job requires both of these rights on its handle.
    HANDLE process = OpenProcess (PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, (DWORD) pid);
    if (job == nullptr || process == nullptr)
    {
        if (process != nullptr)
            CloseHandle (process);
        return false;
    }
    const bool tied = AssignProcessToJobObject (job, process) != 0;
    CloseHandle (process);
    return tied;
}
