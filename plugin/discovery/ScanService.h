#pragma once

#include "ScanSettings.h"
#include "ScannerThread.h"
#include "VintaroCustomScanner.h"

#include <atomic>
#include <memory>

/** A processor's plug-in discovery: the known-plug-in list, the scan settings, the
    background scan with its progress and status texts, and single files examined in the
    worker (chosen by the user, or scanned alone when a restore cannot find a plug-in).

    Threads: message thread for everything except the status getters (any thread) and the
    scan thread's callbacks. The scan thread is stopped and joined before the service goes.
    Locks: statusLock guards the two status texts; the blacklist locks itself. */
class ScanService
{
public:
    /** Longest wait for one file the user picked, or one a restore scans alone: a plug-in
        that hangs while examined must not freeze the host's window for longer. */
    static constexpr int interactiveFileTimeoutMs = 5000;

    explicit ScanService (juce::AudioPluginFormatManager& formats);
    ~ScanService();

    juce::KnownPluginList& getKnownPluginList() noexcept { return knownPluginList; }
    ScanSettings& getScanSettings() noexcept { return scanSettings; }
    void setWorkerFile (const juce::File& file);
    juce::File getWorkerFile() const { return workerFile; }

    /** Called on the message thread after a completed scan was merged into the known list. */
    std::function<void()> onScanMerged;

    /** Starts a background scan of the search path unless one is running. */
    void startScan();
    /** Asks to skip (and blacklist) the file being examined; the previous request flag. */
    bool requestSkipCurrent();
    /** Ends a running scan early; what it found so far is merged as usual. */
    void stopScan();
    /** Message thread: merges a scan's list into the known list; only a complete scan
        updates the manifest. */
    void mergeScan (const juce::KnownPluginList& scanned, bool complete = true);

    /** Registers one file chosen by the user, examined in the worker; true when it holds plug-ins. */
    bool addPluginFile (const juce::File& file);

    struct FileScan
    {
        juce::OwnedArray<juce::PluginDescription> found;
        juce::int64 elapsedMs = 0;
    };
    /** Scans one file in the worker without touching the known list. */
    FileScan scanFileAlone (const juce::String& path, int timeoutMs) const;
    /** Adds descriptions to the known list and saves the cache when anything changed. */
    void addToKnownList (const juce::OwnedArray<juce::PluginDescription>& descriptions);
    void addToKnownList (const juce::PluginDescription& description);

    bool isScanning() const noexcept { return scanning.load(); }
    float getProgress() const noexcept { return progress.load(); }
    int getFinishedCount() const noexcept { return finishedCount.load(); }
    juce::int64 getStartMs() const noexcept { return startMs.load(); }
    juce::int64 getLastActivityMs() const noexcept { return lastActivityMs.load(); }
    juce::String getStatusText() const;
    juce::String getCurrentFile() const;

private:
    juce::AudioPluginFormatManager& formats;
    juce::KnownPluginList knownPluginList;
    ScanSettings scanSettings { formats };
    VintaroCustomScanner* ownCustomScanner = nullptr; // owned by knownPluginList
    juce::File workerFile = ScannerSuperprocess::defaultWorkerFile();

    std::atomic<bool> scanning { false };
    std::atomic<float> progress { 0.0f };
    std::atomic<int> finishedCount { 0 };
    std::atomic<juce::int64> startMs { 0 }, lastActivityMs { 0 };
    std::atomic<bool> skipRequested { false };
    mutable juce::CriticalSection statusLock;
    juce::String statusText, currentFile;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::unique_ptr<ScannerThread> scanThread;

    juce::AudioPluginFormat* findVst3Format() const;
    void onProgress (float newProgress, const juce::String& name);
    void stopScanThread();

    JUCE_DECLARE_NON_COPYABLE (ScanService)
};
