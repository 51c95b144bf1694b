#include "SandboxWaitScope.h"

#include <juce_events/juce_events.h>

namespace
{
/** The calling thread's deadline on the high-resolution millisecond counter; 0: no scope. */
thread_local double scopeDeadline = 0.0;
/** The longest one request of the calling thread may wait; 0: its kind of thread's. */
thread_local int scopeCapMs = 0;

bool callerIsMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

int threadMaxMs()
{
    if (scopeCapMs > 0)
        return scopeCapMs;
    return callerIsMessageThread() ? SandboxWaitScope::messageThreadMaxMs : SandboxWaitScope::otherThreadMaxMs;
}
} // namespace

SandboxWaitScope::SandboxWaitScope (Kind kind) : previousDeadline (scopeDeadline), previousCap (scopeCapMs)
{
    if (kind == Kind::starting)
    {
        scopeCapMs = startingThreadMaxMs;
        scopeDeadline = 0.0; // each request on its own
        return;
    }
    const double mine = juce::Time::getMillisecondCounterHiRes() + threadMaxMs();
    scopeDeadline = previousDeadline > 0.0 ? juce::jmin (previousDeadline, mine) : mine;
}

SandboxWaitScope::~SandboxWaitScope()
{
    scopeDeadline = previousDeadline;
    scopeCapMs = previousCap;
}

int SandboxWaitScope::allowedWaitMs()
{
    const int threadMax = threadMaxMs();
    if (scopeDeadline <= 0.0)
        return threadMax;
    const auto left = scopeDeadline - juce::Time::getMillisecondCounterHiRes();
    return juce::jlimit (0, threadMax, (int) left);
}
