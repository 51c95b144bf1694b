#include "ScannerSuperprocess.h"

#include "OwnModule.h"
#include "plugin/common/StrictXml.h"

namespace
{
/** Workers that were let go keep running until they notice; asking whether they still run
    collects the ones that ended, so no finished worker lingers as a zombie in the host. */
class FinishedWorkerCollector
{
public:
    static void keep (std::unique_ptr<juce::ChildProcess> process)
    {
        const std::lock_guard<std::mutex> lock (mutex());
        // A process that has already ended is dropped by the collection that follows; one still
        // running stays until a later call finds it finished.
        list().push_back (std::move (process));
        collect();
    }

    static void collectFinished()
    {
        const std::lock_guard<std::mutex> lock (mutex());
        collect();
    }

private:
    // The caller holds the mutex. Dropping a ChildProcess object does not end the process, so only
    // finished ones are erased.
    static void collect()
    {
        auto& l = list();
        l.erase (std::remove_if (l.begin(), l.end(), [] (auto& p) { return p == nullptr || ! p->isRunning(); }), l.end());
    }

    // Function-local statics, created on first use and shared by every ScannerSuperprocess in this
    // module, which is why a lock is needed.
    static std::mutex& mutex() { static std::mutex m; return m; }
    static std::vector<std::unique_ptr<juce::ChildProcess>>& list()
    {
        static std::vector<std::unique_ptr<juce::ChildProcess>> l;
        return l;
    }
};

} // namespace

ScannerSuperprocess::ScannerSuperprocess()
{
    FinishedWorkerCollector::collectFinished();
}

ScannerSuperprocess::~ScannerSuperprocess()
{
    if (connection != nullptr)
    {
        // The connection goes first: it was given a reference to the child process, and its
        // callbacks use the lock, condition and flags. Those are declared after it, so without
        // this reset they would be destroyed before it.
        connection->stop();
        connection.reset();
    }
    if (childProcess == nullptr)
        return;
    if (replyOwed)
    {
        childProcess->kill();
        // Gives the killed worker up to a second to end, so that keep can normally collect it at
        // once.
        childProcess->waitForProcessToFinish (1000);
    }
    FinishedWorkerCollector::keep (std::move (childProcess));
}

juce::File ScannerSuperprocess::defaultWorkerFile()
{
#if JUCE_WINDOWS
    return OwnModule::getOwnBinary().getSiblingFile ("VintaroScanner.exe");
#else
    return OwnModule::getOwnBinary().getSiblingFile ("VintaroScanner");
#endif
}

std::unique_ptr<juce::ChildProcess> ScannerSuperprocess::startWorker (const juce::StringArray& arguments)
{
    // The system may refuse a start for a moment (a loaded machine, a virus scanner holding the
    // program's file): that is no reason to lose the file's plug-ins from the scan.
    for (int attempt = 1;; ++attempt)
    {
        auto process = std::make_unique<juce::ChildProcess>();
        if (process->start (arguments, 0))
            return process;
        if (attempt == startAttempts)
            return nullptr;
        juce::Thread::sleep (startRetryPauseMs * attempt);
    }
}

bool ScannerSuperprocess::launchWorkerProcess (const juce::File& executable, int timeoutMs)
{
    // Starting a missing program would only show as a connection that never comes.
    if (! pipeFolder.isValid() || ! executable.existsAsFile())
        return false;

    const auto pipeName = pipeFolder.makePipeName();
    if (pipeName.isEmpty())
        return false;
    childProcess = startWorker ({ executable.getFullPathName(), "--" + juce::String (uniqueId) + ":" + pipeName });
    if (childProcess == nullptr)
        return false;

    connection = std::make_unique<WorkerConnection> (
        *childProcess, pipeName, timeoutMs <= 0 ? defaultTimeoutMs : timeoutMs, maxReplyBytes,
        [this] (juce::MemoryBlock&& message) { handleMessageFromWorker (message); },
        [this] { handleConnectionLost(); });
    if (! connection->isConnected())
    {
        connection.reset();
        return false;
    }

    connection->start();
    return true;
}

bool ScannerSuperprocess::sendMessageToWorker (const juce::MemoryBlock& message)
{
    if (connection == nullptr || ! connection->sendMessage (message))
        return false;
    if (! message.isEmpty()) // the worker answers every request but an empty one
        replyOwed = true;
    return true;
}

void ScannerSuperprocess::handleMessageFromWorker (const juce::MemoryBlock& message)
{
    {
        const std::lock_guard<std::mutex> lock (responseLock);
        // The worker's bytes are not trusted to be text or whole XML (the pipe kept to the size).
        reply = StrictXml::parse (message.getData(), message.getSize(), maxReplyBytes);
        // Set even when the bytes did not parse: the caller then sees gotResult with a null reply,
        // not an endless wait.
        gotResult = true;
        replyOwed = false;
    }
    responseReady.notify_all();
}

void ScannerSuperprocess::handleConnectionLost()
{
    {
        const std::lock_guard<std::mutex> lock (responseLock);
        connectionLost = true;
    }
    responseReady.notify_all();
}

std::pair<ScannerSuperprocess::ResponseState, std::unique_ptr<juce::XmlElement>> ScannerSuperprocess::getResponse()
{
    std::unique_lock<std::mutex> lock (responseLock);
    // The flags are tested before waiting, so a reply that came between two calls is returned at
    // once.
    responseReady.wait_for (lock, std::chrono::milliseconds (responseWaitMs), [this] { return gotResult || connectionLost; });

    if (! gotResult && ! connectionLost)
        return { ResponseState::timeout, nullptr };

    // A lost connection takes precedence, but a reply that arrived before it is still handed over.
    const auto state = connectionLost ? ResponseState::connectionLost : ResponseState::gotResult;
    // Each event is reported once: after a loss was returned, the next call waits and times out
    // again.
    gotResult = connectionLost = false;
    return { state, std::move (reply) };
}
