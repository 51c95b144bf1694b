#include "ScannerSuperprocess.h"

#include "OwnModule.h"
#include "plugin/common/StrictXml.h"

namespace
{
// The framework's coordinator/worker protocol constants, which the worker expects.
constexpr juce::uint32 connectionMagic = 0x712baf04;
constexpr int specialMessageSize = 8;
const char* const startMessage = "__ipc_st";
const char* const killMessage = "__ipc_k_";
const char* const pingMessage = "__ipc_p_";
constexpr int pingIntervalMs = 1000;

/** Workers that were let go keep running until they notice; asking whether they still run
    collects the ones that ended, so no finished worker lingers as a zombie in the host. */
class FinishedWorkerCollector
{
public:
    static void keep (std::unique_ptr<juce::ChildProcess> process)
    {
        const std::lock_guard<std::mutex> lock (mutex());
        list().push_back (std::move (process));
        collect();
    }

    static void collectFinished()
    {
        const std::lock_guard<std::mutex> lock (mutex());
        collect();
    }

private:
    static void collect()
    {
        auto& l = list();
        l.erase (std::remove_if (l.begin(), l.end(), [] (auto& p) { return p == nullptr || ! p->isRunning(); }), l.end());
    }

    static std::mutex& mutex() { static std::mutex m; return m; }
    static std::vector<std::unique_ptr<juce::ChildProcess>>& list()
    {
        static std::vector<std::unique_ptr<juce::ChildProcess>> l;
        return l;
    }
};

bool isPing (const juce::MemoryBlock& message)
{
    return message.getSize() == (size_t) specialMessageSize && message.matches (pingMessage, (size_t) specialMessageSize);
}
} // namespace

struct ScannerSuperprocess::Connection : public juce::InterprocessConnection,
                                         private juce::Thread
{
    Connection (ScannerSuperprocess& o, juce::ChildProcess& workerProcess, const juce::String& pipeName, int timeoutMs)
        : juce::InterprocessConnection (false, connectionMagic),
          juce::Thread ("Vintaro scanner ping"),
          owner (o),
          worker (workerProcess),
          pingsAllowed (timeoutMs / pingIntervalMs + 1)
    {
        countdown = pingsAllowed;
        createPipe (pipeName, timeoutMs, true);
    }

    ~Connection() override
    {
        stopThread (10000);
        disconnect();
    }

    void startPinging() { startThread (juce::Thread::Priority::low); }
    bool isLost() const { return lostReported.load(); }

private:
    ScannerSuperprocess& owner;
    juce::ChildProcess& worker; // outlives this connection; only this thread asks it
    const int pingsAllowed;
    std::atomic<int> countdown;
    std::atomic<bool> lostReported { false };

    void connectionMade() override {}
    void connectionLost() override { reportLost(); }

    void messageReceived (const juce::MemoryBlock& message) override
    {
        countdown = pingsAllowed;
        if (! isPing (message))
            owner.handleMessageFromWorker (message);
    }

    // A worker that stops answering pings (stuck in a plug-in) counts as lost, and so does one
    // that has ended: a pipe server on Windows waits for the next client instead of failing
    // when its client dies. Reported from here rather than through the message thread, which
    // a scan may not leave free.
    void run() override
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

    void reportLost()
    {
        if (! lostReported.exchange (true))
            owner.handleConnectionLost();
    }
};

ScannerSuperprocess::ScannerSuperprocess()
{
    FinishedWorkerCollector::collectFinished();
}

ScannerSuperprocess::~ScannerSuperprocess()
{
    if (connection != nullptr)
    {
        // Writing to a pipe whose worker is gone would wait for a new client on Windows.
        if (! connection->isLost())
            connection->sendMessage ({ killMessage, (size_t) specialMessageSize });
        connection->disconnect();
        connection.reset();
    }
    if (childProcess == nullptr)
        return;
    if (replyOwed)
    {
        childProcess->kill();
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

bool ScannerSuperprocess::launchWorkerProcess (const juce::File& executable, int timeoutMs)
{
    // Starting a missing program would only show as a connection that never comes.
    if (! pipeFolder.isValid() || ! executable.existsAsFile())
        return false;

    const auto pipeName = pipeFolder.makePipeName();
    if (pipeName.isEmpty())
        return false;
    childProcess = std::make_unique<juce::ChildProcess>();
    if (! childProcess->start (juce::StringArray { executable.getFullPathName(), "--" + juce::String (uniqueId) + ":" + pipeName }, 0))
        return false;

    connection = std::make_unique<Connection> (*this, *childProcess, pipeName, timeoutMs <= 0 ? defaultTimeoutMs : timeoutMs);
    if (! connection->isConnected())
    {
        connection.reset();
        return false;
    }

    connection->startPinging();
    connection->sendMessage ({ startMessage, (size_t) specialMessageSize });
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
        // The worker's bytes are not trusted to be text, whole XML or of a sane size.
        reply = StrictXml::parse (message.getData(), message.getSize(), maxReplyBytes);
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
    responseReady.wait_for (lock, std::chrono::milliseconds (responseWaitMs), [this] { return gotResult || connectionLost; });

    if (! gotResult && ! connectionLost)
        return { ResponseState::timeout, nullptr };

    const auto state = connectionLost ? ResponseState::connectionLost : ResponseState::gotResult;
    gotResult = connectionLost = false;
    return { state, std::move (reply) };
}
