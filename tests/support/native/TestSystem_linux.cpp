/*
 * Changes the test process's environment and counts its running children by reading /proc.
 */
#include "../TestSystem.h"

#include <cstdlib>
#include <unistd.h>

namespace TestSystem
{
void setVariable (const char* name, const juce::String& value)
{
    setenv (name, value.toRawUTF8(), 1);
}

void unsetVariable (const char* name)
{
    unsetenv (name);
}

int processId()
{
    return (int) getpid();
}

int runningChildren (const juce::String& programName)
{
    int count = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The program name stands in parentheses and may contain spaces or parentheses itself, so
        // parsing starts after the last one. What follows begins with state and parent id, as in
        // "S 1234"; state Z is a child that has exited but was not waited for.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        const bool mine = afterName.upToFirstOccurrenceOf (" ", false, false) != "Z"
                       && afterName.fromFirstOccurrenceOf (" ", false, false).getIntValue() == processId();
        if (mine && entry.getFile().getChildFile ("cmdline").loadFileAsString().contains (programName))
            ++count;
    }
    return count;
}
} // namespace TestSystem
