/*
 * Changes the test process's environment and counts its children in a snapshot of the system's
 * processes.
 */
#include "../TestSystem.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <cstdlib>

namespace TestSystem
{
void setVariable (const char* name, const juce::String& value)
{
    // Both the C runtime's copy and the process environment that child processes inherit.
    _putenv_s (name, value.toRawUTF8());
    SetEnvironmentVariableW (juce::String (name).toWideCharPointer(), value.toWideCharPointer());
}

void unsetVariable (const char* name)
{
    _putenv_s (name, "");
    // A null value removes the variable from the process environment, where an empty text would be
    // a value.
    SetEnvironmentVariableW (juce::String (name).toWideCharPointer(), nullptr);
}

int processId()
{
    return (int) GetCurrentProcessId();
}

int runningChildren (const juce::String& programName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;

    int count = 0;
    PROCESSENTRY32W entry {};
    // Process32FirstW fails unless dwSize already holds the structure's size.
    entry.dwSize = sizeof (entry);
    // The parent id limits the count to direct children; the name may match any part of the
    // executable's file name, with case respected.
    for (BOOL more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        if (entry.th32ParentProcessID == GetCurrentProcessId() && juce::String (entry.szExeFile).contains (programName))
            ++count;
    CloseHandle (snapshot);
    return count;
}
} // namespace TestSystem
