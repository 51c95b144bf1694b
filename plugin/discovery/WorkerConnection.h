#pragma once

#include "plugin/common/FramedPipe.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The plug-in's end of a pipe to one of its worker processes, speaking the framework's
    coordinator protocol (its framing, start, ping and kill messages; see WorkerProtocol) on a
    FramedPipe: one writer at a time, frames over maxMessageBytes refused. A ping thread counts
    the worker as lost when it stops answering or has ended; so does a broken pipe or a frame
    the pipe refuses.

    Threads: messages and the loss arrive on the pipe's reader thread or the ping thread (never
    the message thread, which the owner may be blocking); send from any thread. */
class WorkerConnection : private juce::Thread
{
public:
    /** Creates the pipe; the worker connects to it before the first message can go. The
        callbacks must be safe to call from other threads until this is destroyed. */
    WorkerConnection (juce::ChildProcess& worker, const juce::String& pipeName, int timeoutMs, size_t maxMessageBytes,
                      std::function<void (juce::MemoryBlock&&)> onMessage, std::function<void()> onLost);
    ~WorkerConnection() override;

    bool isConnected() const { return pipe.isOpen(); }
    /** Sends the start message and begins pinging. */
    void start();
    /** Sends one message whole; false when it is over the cap or the pipe is lost. */
    bool sendMessage (const juce::MemoryBlock& message);
    /** Asks the worker to quit (not when it is lost or known to be ended: a write to a pipe
        whose worker is gone would wait for a new client on Windows) and closes the pipe. */
    void stop (bool workerEnded = false);
    bool isLost() const { return lostReported.load(); }

private:
    juce::ChildProcess& worker; // outlives this connection; only the ping thread asks it
    const int pingsAllowed;
    std::atomic<int> countdown;
    std::atomic<bool> lostReported { false };
    std::function<void (juce::MemoryBlock&&)> onMessage;
    std::function<void()> onLost;
    FramedPipe pipe; // last: closed before the handlers it calls go

    void handleFrame (juce::MemoryBlock&& message);
    void run() override;
    void reportLost();
};
