#include "WorkerConnection.h"

namespace
{
// The framework's coordinator/worker protocol constants, which the worker expects.
constexpr juce::uint32 connectionMagic = 0x712baf04;
constexpr int specialMessageSize = 8;
const char* const startMessage = "__ipc_st";
const char* const killMessage = "__ipc_k_";
const char* const pingMessage = "__ipc_p_";

bool isPing (const juce::MemoryBlock& message)
{
    return message.getSize() == (size_t) specialMessageSize && message.matches (pingMessage, (size_t) specialMessageSize);
}
} // namespace

WorkerConnection::WorkerConnection (juce::ChildProcess& w, const juce::String& pipeName, int timeoutMs,
                                    std::function<void (const juce::MemoryBlock&)> messageHandler,
                                    std::function<void()> lostHandler)
    : juce::InterprocessConnection (false, connectionMagic),
      juce::Thread ("Vintaro worker ping"),
      worker (w),
      pingsAllowed (timeoutMs / pingIntervalMs + 1),
      onMessage (std::move (messageHandler)),
      onLost (std::move (lostHandler))
{
    countdown = pingsAllowed;
    createPipe (pipeName, timeoutMs, true);
}

WorkerConnection::~WorkerConnection()
{
    stopThread (10000);
    disconnect();
}

void WorkerConnection::start()
{
    startThread (juce::Thread::Priority::low);
    sendMessage ({ startMessage, (size_t) specialMessageSize });
}

void WorkerConnection::stop (bool workerEnded)
{
    if (! isLost() && ! workerEnded)
        sendMessage ({ killMessage, (size_t) specialMessageSize });
    disconnect();
}

void WorkerConnection::messageReceived (const juce::MemoryBlock& message)
{
    countdown = pingsAllowed;
    if (! isPing (message))
        onMessage (message);
}

// A worker that stops answering pings counts as lost, and so does one that has ended: a pipe
// server on Windows waits for the next client instead of failing when its client dies.
// Reported from here rather than through the message thread, which the owner may be blocking.
void WorkerConnection::run()
{
    while (! threadShouldExit())
    {
        if (--countdown <= 0 || ! worker.isRunning() || ! sendMessage ({ pingMessage, (size_t) specialMessageSize }))
        {
            reportLost();
            return;
        }
        wait (pingIntervalMs);
    }
}

void WorkerConnection::reportLost()
{
    if (! lostReported.exchange (true))
        onLost();
}
