/*
 * Holds one end of a named pipe and judges from its traffic whether the other side still lives.
 * Frames reach handleFrame, which keeps the protocol's own messages back and hands the rest to the
 * subclass. A thread of its own sends pings and counts down; silence, a failed ping and a kill
 * message meet in reportLost.
 */
#include "PipeWorker.h"

#include "plugin/common/WorkerProtocol.h"

PipeWorker::PipeWorker (size_t maxMessageBytes)
    : juce::Thread ("Vintaro worker ping"),
      pipe (maxMessageBytes, [this] (juce::MemoryBlock&& m) { handleFrame (std::move (m)); }, [this] { reportLost(); })
{
}

PipeWorker::~PipeWorker()
{
    // Subclasses close it first, before their handlers go; a second close does nothing.
    closeConnection();
}

void PipeWorker::closeConnection()
{
    // The pings stop first: a ping sent on a closed pipe would fail and be reported as a lost
    // connection.
    stopThread (10000);
    pipe.close();
}

bool PipeWorker::initialiseFromCommandLine (const juce::String& commandLine, const juce::String& uniqueId, int timeoutMs)
{
    const auto prefix = "--" + uniqueId + ":";
    if (! commandLine.trim().startsWith (prefix))
        return false;
    const auto pipeName = commandLine.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (" ", false, false).trim();
    if (pipeName.isEmpty())
        return false;

    const int timeout = timeoutMs > 0 ? timeoutMs : WorkerProtocol::defaultTimeoutMs;
    // Set before connecting, because a frame may arrive at once and handleFrame refills the
    // countdown from this value.
    pingsAllowed = WorkerProtocol::pingsAllowed (timeout);
    countdown = pingsAllowed;
    if (! pipe.connect (pipeName, timeout))
        return false;
    startThread (juce::Thread::Priority::low);
    return true;
}

bool PipeWorker::sendMessageToCoordinator (const juce::MemoryBlock& message)
{
    return pipe.send (message);
}

void PipeWorker::handleFrame (juce::MemoryBlock&& message)
{
    countdown = pingsAllowed;
    if (WorkerProtocol::isSpecial (message, WorkerProtocol::pingMessage))
        return;
    if (WorkerProtocol::isSpecial (message, WorkerProtocol::killMessage))
        return reportLost();
    if (WorkerProtocol::isSpecial (message, WorkerProtocol::startMessage))
        return handleConnectionMade();
    handleMessageFromCoordinator (std::move (message));
}

void PipeWorker::run()
{
    while (! threadShouldExit())
    {
        // With pingsAllowed at 5, four pings go out unanswered and the fifth pass reports the
        // loss.
        if (--countdown <= 0 || ! pipe.send (WorkerProtocol::pingMessage, WorkerProtocol::specialMessageSize))
        {
            reportLost();
            return;
        }
        wait (WorkerProtocol::pingIntervalMs);
    }
}

void PipeWorker::reportLost()
{
    if (! lostReported.exchange (true))
        handleConnectionLost();
}
