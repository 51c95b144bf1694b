#pragma once

#include <juce_core/juce_core.h>

/** The few operating-system calls the tests make themselves. */
namespace TestSystem
{
void setVariable (const char* name, const juce::String& value);
void unsetVariable (const char* name);
int processId();
/** Child processes of this process, still running, whose program name contains programName. */
int runningChildren (const juce::String& programName);
} // namespace TestSystem
