#pragma once

#include "plugin/common/FramedPipe.h"

#include <juce_events/juce_events.h>

/** The worker's end of the pipe to the plug-in, in place of juce::ChildProcessWorker: the
    same command line ("--<uniqueId>:<pipe>") and protocol (the framework's framing, start,
    ping and kill messages; see WorkerProtocol), on a FramedPipe: one writer at a time (the
    ping thread and the replies never interleave), frames over the cap refused, messages
    handed over by move. A subclass calls closeConnection() first in its destructor.

    Threads: handleMessageFromCoordinator and handleConnectionMade on the pipe's reader thread;
    handleConnectionLost once, on the reader, the ping or a sending thread; send from any
    thread. */
class PipeWorker : private juce::Thread
{
public:
    explicit PipeWorker (size_t maxMessageBytes);
    ~PipeWorker() override;

    /** Connects when the command line holds "--<uniqueId>:<pipe>" and starts pinging;
        timeoutMs 0 means the framework's 8 seconds. */
    bool initialiseFromCommandLine (const juce::String& commandLine, const juce::String& uniqueId, int timeoutMs = 0);
    /** Sends one message whole; false when it is over the cap or the pipe is lost. */
    bool sendMessageToCoordinator (const juce::MemoryBlock& message);

    virtual void handleMessageFromCoordinator (juce::MemoryBlock&& message) = 0;
    /** The plug-in sent its start message. */
    virtual void handleConnectionMade() {}
    /** The plug-in let go (kill message), went silent, or the pipe broke or carried a frame
        it refuses. */
    virtual void handleConnectionLost() {}

protected:
    /** Stops the pipe and the pings: nothing is called on this from here on. */
    void closeConnection();

private:
    FramedPipe pipe;
    int pingsAllowed = 0;
    std::atomic<int> countdown { 0 };
    std::atomic<bool> lostReported { false };

    void handleFrame (juce::MemoryBlock&& message);
    void run() override;
    void reportLost();

    JUCE_DECLARE_NON_COPYABLE (PipeWorker)
};
