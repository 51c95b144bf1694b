#pragma once

#include <juce_events/juce_events.h>

/** Whether a call into the host may be made now. A host takes calls of its component handler
    (edits, gestures, restarts) on its own UI thread only; the framework passes a parameter
    change made on its message thread straight to that handler and posts restarts there.

    On Windows the framework's message thread is the host's UI thread. On Linux it is too once
    the host has given the plug-in its run loop (an editor attached to it); until then the
    framework runs a message thread of its own, which no host call may come from. That thread
    is one this module started, which no host's thread ever is: the one question asked here.

    Threads: isHostsUiThread on any thread; messageThreadIsHosts on any thread, exact on the
    message thread and elsewhere as the message thread last found itself (an atomic). */
class HostThread
{
public:
    /** Whether the calling thread is the framework's message thread and that is the host's. */
    static bool isHostsUiThread();
    /** Whether the framework's message thread is the host's UI thread, so that what the
        framework posts there reaches the host on its own thread. */
    static bool messageThreadIsHosts();
};
