/*
 * Keeps the known plug-in list and fills it from a background scan or from single files. startScan
 * gives the scan thread an XML copy of the list and callbacks for progress, skipping and the
 * blacklist; the result comes back through the message thread to mergeScan, which updates the list
 * and saves the cache. statusLock guards the two status strings. The scanning flag stays true from
 * startScan until mergeScan, so a second start in between does nothing.
 */
#include "ScanService.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/UiText.h"

ScanService::ScanService (juce::AudioPluginFormatManager& f) : formats (f)
{
    // Single files registered into this list are examined in the scanner worker too.
    auto ownScanner = std::make_unique<VintaroCustomScanner> ([] { return false; }, nullptr, nullptr, nullptr, nullptr);
    ownScanner->perFileTimeoutMs = interactiveFileTimeoutMs;
    // Taken before the list becomes the owner, so that setWorkerFile can still reach the scanner;
    // valid as long as the list keeps it.
    ownCustomScanner = ownScanner.get();
    knownPluginList.setCustomScanner (std::move (ownScanner));

    AppDataFolder::get();
    ScanSettings::loadPluginCache (knownPluginList);
    scanSettings.loadScanPaths();
    scanSettings.loadBlacklist();
}

ScanService::~ScanService()
{
    // Cleared first, because a result already queued for the message thread can run after this
    // object is gone; its callback holds its own pointer to the flag and checks it before touching
    // the service.
    alive->store (false);
    stopScanThread();
}

void ScanService::stopScanThread()
{
    // The scan looks at its exit flag every 50 ms, also while a worker examines a file, so
    // joining here is short; nothing of this service is touched by the scan afterwards.
    if (scanThread != nullptr)
    {
        scanThread->signalThreadShouldExit();
        // -1 waits without a limit, so the thread is not killed in the middle of its work.
        scanThread->stopThread (-1);
        scanThread.reset();
    }
}

void ScanService::setWorkerFile (const juce::File& file)
{
    // Later scans and scanFileAlone read this field; the list's own scanner has a separate
    // setting.
    workerFile = file;
    ownCustomScanner->workerFile = file;
}

juce::AudioPluginFormat* ScanService::findVst3Format() const
{
    for (auto* format : formats.getFormats())
        if (format->getName().containsIgnoreCase ("VST3"))
            return format;
    return nullptr;
}

void ScanService::startScan()
{
    auto* vst3 = findVst3Format();
    if (scanning.load() || vst3 == nullptr || ! vst3->canScanForPlugins())
        return;

    stopScanThread(); // a finished one that has not been collected yet
    // The state is reset before the thread starts, or the reset could overwrite its first progress
    // report.
    scanning = true;
    progress = 0.0f;
    startMs = lastActivityMs = juce::Time::currentTimeMillis();
    skipRequested = false;
    {
        const juce::ScopedLock sl (statusLock);
        statusText = UiText::str (UiText::scanPreparing);
        currentFile.clear();
    }

    const auto activityLog = AppDataFolder::get().getChildFile ("ScanActivity.log");
    activityLog.replaceWithText ({});

    auto isAlive = alive;
    scanThread = std::make_unique<ScannerThread> (
        scanSettings.buildScanSearchPath(), AppDataFolder::get().getChildFile ("ScanDeadMansPedal.txt"), activityLog,
        knownPluginList.createXml(),
        [this] { return skipRequested.exchange (false); },
        [this] (const juce::String& path) { return scanSettings.isBlacklisted (path); },
        [this] (const juce::String& path) { scanSettings.addToBlacklist (path); },
        [this] (float newProgress, const juce::String& name) { onProgress (newProgress, name); },
        [this, isAlive] (std::unique_ptr<juce::KnownPluginList> list, bool complete) {
            // callAsync needs a copyable function, which a captured unique_ptr would prevent.
            std::shared_ptr<juce::KnownPluginList> result (std::move (list));
            juce::MessageManager::callAsync ([this, isAlive, result, complete] {
                if (isAlive->load())
                    mergeScan (*result, complete);
            });
        },
        workerFile);
    scanThread->startThread();
}

void ScanService::onProgress (float newProgress, const juce::String& name)
{
    progress = newProgress;
    {
        const juce::ScopedLock sl (statusLock);
        currentFile = name;
        statusText = UiText::str (UiText::scanScanning) + name;
    }
    lastActivityMs = juce::Time::currentTimeMillis();
    // A request left over from the previous file must not skip this one.
    skipRequested = false;
}

bool ScanService::requestSkipCurrent()
{
    return scanning.load() && skipRequested.exchange (true);
}

juce::String ScanService::getStatusText() const
{
    const juce::ScopedLock sl (statusLock);
    return statusText;
}

juce::String ScanService::getCurrentFile() const
{
    const juce::ScopedLock sl (statusLock);
    return currentFile;
}

void ScanService::stopScan()
{
    // Only asks the thread to stop; scanning stays true until mergeScan clears it.
    if (scanThread != nullptr && scanning.load())
        scanThread->requestStop();
}

void ScanService::mergeScan (const juce::KnownPluginList& scanned, bool complete)
{
    // Merging adds or updates entries and removes none, so plug-ins that this scan did not find
    // stay listed.
    for (const auto& description : scanned.getTypes())
        knownPluginList.addType (description);

    ScanSettings::savePluginCache (knownPluginList);
    // A stopped scan leaves the manifest alone: the next editor still sees a change to scan.
    if (complete)
        scanSettings.writeScanManifest();
    scanning = false;
    progress = 1.0f;
    {
        const juce::ScopedLock sl (statusLock);
        statusText.clear();
    }
    // Raised after the state is reset, so onScanMerged sees a finished scan.
    ++finishedCount;
    if (onScanMerged)
        onScanMerged();
}

bool ScanService::addPluginFile (const juce::File& file)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (file.getFullPathName()))
            knownPluginList.scanAndAddFile (file.getFullPathName(), false, descriptions, *format);

    const bool found = ! descriptions.isEmpty();
    if (found)
        ScanSettings::savePluginCache (knownPluginList);
    return found;
}

ScanService::FileScan ScanService::scanFileAlone (const juce::String& path, int timeoutMs) const
{
    // A list of its own: failures the scan records stay out of the known list.
    juce::KnownPluginList temporary;
    auto scanner = std::make_unique<VintaroCustomScanner> ([] { return false; }, nullptr, nullptr, nullptr, nullptr);
    scanner->workerFile = workerFile;
    scanner->perFileTimeoutMs = timeoutMs;
    temporary.setCustomScanner (std::move (scanner));

    FileScan result;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (path))
            temporary.scanAndAddFile (path, false, result.found, *format);
    result.elapsedMs = (juce::int64) (juce::Time::getMillisecondCounterHiRes() - start);
    return result;
}

void ScanService::addToKnownList (const juce::OwnedArray<juce::PluginDescription>& descriptions)
{
    bool changed = false;
    // addType stands first so that it runs for each description; after “changed ||” the first new
    // entry would keep the rest from being added.
    for (auto* d : descriptions)
        changed = knownPluginList.addType (*d) || changed;
    if (changed)
        ScanSettings::savePluginCache (knownPluginList);
}

void ScanService::addToKnownList (const juce::PluginDescription& description)
{
    // A description without a file or identifier is left out, and the cache is written only when
    // the entry is new.
    if (description.fileOrIdentifier.isNotEmpty() && knownPluginList.addType (description))
        ScanSettings::savePluginCache (knownPluginList);
}
