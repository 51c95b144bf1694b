#include "WorkerConnection.h"

#include "plugin/common/WorkerProtocol.h"

WorkerConnection::WorkerConnection (juce::ChildProcess& w, const juce::String& pipeName, int timeoutMs, size_t maxMessageBytes,
                                    std::function<void (juce::MemoryBlock&&)> messageHandler,
                                    std::function<void()> lostHandler)
    : juce::Thread ("Vintaro worker ping"),
      worker (w),
      pingsAllowed (WorkerProtocol::pingsAllowed (timeoutMs)),
      onMessage (std::move (messageHandler)),
      onLost (std::move (lostHandler)),
      pipe (maxMessageBytes, [this] (juce::MemoryBlock&& m) { handleFrame (std::move (m)); }, [this] { reportLost(); })
{
    countdown = pingsAllowed;
    pipe.create (pipeName, timeoutMs);
}

WorkerConnection::~WorkerConnection()
{
    stopThread (10000);
    pipe.close();
}

void WorkerConnection::start()
{
    startThread (juce::Thread::Priority::low);
    pipe.send (WorkerProtocol::startMessage, WorkerProtocol::specialMessageSize);
}

bool WorkerConnection::sendMessage (const juce::MemoryBlock& message)
{
    return pipe.send (message);
}

void WorkerConnection::stop (bool workerEnded)
{
    stopThread (10000);
    if (! isLost() && ! workerEnded)
        pipe.send (WorkerProtocol::killMessage, WorkerProtocol::specialMessageSize);
    pipe.close();
}

void WorkerConnection::handleFrame (juce::MemoryBlock&& message)
{
    countdown = pingsAllowed;
    if (! WorkerProtocol::isSpecial (message, WorkerProtocol::pingMessage))
        onMessage (std::move (message));
}

// A worker that stops answering pings counts as lost, and so does one that has ended: a pipe
// server on Windows waits for the next client instead of failing when its client dies.
// Reported from here rather than through the message thread, which the owner may be blocking.
void WorkerConnection::run()
{
    while (! threadShouldExit())
    {
        if (--countdown <= 0 || ! worker.isRunning()
            || ! pipe.send (WorkerProtocol::pingMessage, WorkerProtocol::specialMessageSize))
        {
            reportLost();
            return;
        }
        wait (WorkerProtocol::pingIntervalMs);
    }
}

void WorkerConnection::reportLost()
{
    if (! lostReported.exchange (true))
        onLost();
}
