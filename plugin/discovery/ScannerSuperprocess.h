#pragma once

#include "PrivatePipeFolder.h"
#include "WorkerConnection.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>

/** Owns one running scanner worker and hands its replies to the scanning thread.

    It speaks the framework's coordinator protocol (framing, start, ping and kill messages)
    through WorkerConnection, and puts the pipes in a folder only this user can enter: the
    framework's own coordinator makes them world-reachable in /tmp. A reply frame longer than
    maxReplyBytes ends the connection, so the request fails as lost. */
class ScannerSuperprocess
{
public:
    enum class ResponseState { timeout, gotResult, connectionLost };
    static constexpr const char* uniqueId = "VintaroScannerIPC_v1";
    static constexpr int defaultTimeoutMs = 8000;
    static constexpr int responseWaitMs = 50;
    /** A reply lists the plug-ins of one file: even a large shell stays far below this. It is
        the cap on frames both ways (requests name a file). */
    static constexpr size_t maxReplyBytes = 4 * 1024 * 1024;
    /** A start the system refuses is tried again after 100, then 200 ms. */
    static constexpr int startAttempts = 3;
    static constexpr int startRetryPauseMs = 100;

    ScannerSuperprocess();
    /** Sends the kill message and disconnects. A worker still owing a reply may be stuck
        inside a plug-in, so it is ended; any other is left to quit by itself. */
    ~ScannerSuperprocess();

    /** Starts the worker and connects to it; false when either fails. Blocks for up to
        300 ms more while the system refuses the start (the scanning thread calls it). */
    bool launchWorkerProcess (const juce::File& executable, int timeoutMs = 0);
    bool sendMessageToWorker (const juce::MemoryBlock& message);

    /** Waits at most 50 ms for a reply or the end of the connection. */
    std::pair<ResponseState, std::unique_ptr<juce::XmlElement>> getResponse();

    /** "VintaroScanner" (".exe" on Windows) beside the binary that holds this code. */
    static juce::File defaultWorkerFile();

private:
    PrivatePipeFolder pipeFolder;
    std::unique_ptr<juce::ChildProcess> childProcess;
    std::unique_ptr<WorkerConnection> connection;

    std::mutex responseLock;
    std::condition_variable responseReady;
    std::unique_ptr<juce::XmlElement> reply;
    bool connectionLost = false;
    bool gotResult = false;
    std::atomic<bool> replyOwed { false };

    static std::unique_ptr<juce::ChildProcess> startWorker (const juce::StringArray& arguments);
    void handleMessageFromWorker (const juce::MemoryBlock& message);
    void handleConnectionLost();

    JUCE_DECLARE_NON_COPYABLE (ScannerSuperprocess)
};
