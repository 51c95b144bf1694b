#include "SandboxWaitScope.h"

#include <juce_events/juce_events.h>

namespace
{
/** The calling thread's deadline on the high-resolution millisecond counter; 0: no scope. */
thread_local double scopeDeadline = 0.0;

bool callerIsMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}
} // namespace

SandboxWaitScope::SandboxWaitScope() : previousDeadline (scopeDeadline)
{
    const double mine = juce::Time::getMillisecondCounterHiRes() + (callerIsMessageThread() ? messageThreadMaxMs : otherThreadMaxMs);
    scopeDeadline = previousDeadline > 0.0 ? juce::jmin (previousDeadline, mine) : mine;
}

SandboxWaitScope::~SandboxWaitScope() { scopeDeadline = previousDeadline; }

int SandboxWaitScope::allowedWaitMs()
{
    const int threadMax = callerIsMessageThread() ? messageThreadMaxMs : otherThreadMaxMs;
    if (scopeDeadline <= 0.0)
        return threadMax;
    const auto left = scopeDeadline - juce::Time::getMillisecondCounterHiRes();
    return juce::jlimit (0, threadMax, (int) left);
}
