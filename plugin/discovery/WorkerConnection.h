#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/** The plug-in's end of a pipe to one of its worker processes, speaking the framework's
    coordinator protocol (framing, start, ping and kill messages) so the worker can be a plain
    juce::ChildProcessWorker. A ping thread counts the worker as lost when it stops answering
    or has ended.

    Threads: messages and the loss arrive on the connection's or the ping thread (never the
    message thread, which the owner may be blocking); send from any thread. */
class WorkerConnection : public juce::InterprocessConnection,
                         private juce::Thread
{
public:
    static constexpr int pingIntervalMs = 1000;

    /** Creates the pipe and waits up to timeoutMs for the worker to connect; the callbacks
        must be safe to call from other threads until this is destroyed. */
    WorkerConnection (juce::ChildProcess& worker, const juce::String& pipeName, int timeoutMs,
                      std::function<void (const juce::MemoryBlock&)> onMessage, std::function<void()> onLost);
    ~WorkerConnection() override;

    /** Sends the start message and begins pinging. */
    void start();
    /** Asks the worker to quit (not when it is lost or known to be ended: a write to a pipe
        whose worker is gone would wait for a new client on Windows) and disconnects. */
    void stop (bool workerEnded = false);
    bool isLost() const { return lostReported.load(); }

private:
    juce::ChildProcess& worker; // outlives this connection; only the ping thread asks it
    const int pingsAllowed;
    std::atomic<int> countdown;
    std::atomic<bool> lostReported { false };
    std::function<void (const juce::MemoryBlock&)> onMessage;
    std::function<void()> onLost;

    void connectionMade() override {}
    void connectionLost() override { reportLost(); }
    void messageReceived (const juce::MemoryBlock& message) override;
    void run() override;
    void reportLost();
};
