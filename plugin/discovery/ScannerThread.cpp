/*
 * Scans the search path on its own thread, one pass per plug-in format, into a private list that
 * starts from the known entries. The JUCE directory scanner picks the files, and the custom
 * scanner installed in the list examines each one and reports back through callbacks that write
 * the activity log and the progress. These callbacks run on the scan thread. Two stop signals
 * exist: requestStop still delivers the list, while a thread told to exit delivers nothing.
 */
#include "ScannerThread.h"

#include "VintaroCustomScanner.h"
#include "Vst2PluginFormat.h"

ScannerThread::ScannerThread (juce::FileSearchPath path, juce::File pedal, juce::File log,
                              std::unique_ptr<juce::XmlElement> xml, std::function<bool()> skip,
                              std::function<bool (const juce::String&)> blacklisted,
                              std::function<void (const juce::String&)> blacklist, ProgressFn progressFn,
                              FinishedFn finishedFn, juce::File worker)
    : juce::Thread ("Vintaro Plugin Scan"),
      searchPath (std::move (path)),
      deadMansPedalFile (std::move (pedal)),
      activityLogFile (std::move (log)),
      knownListXml (std::move (xml)),
      skipRequested (std::move (skip)),
      isBlacklisted (std::move (blacklisted)),
      addToBlacklist (std::move (blacklist)),
      onProgress (std::move (progressFn)),
      onFinished (std::move (finishedFn)),
      workerFile (std::move (worker))
{
}

ScannerThread::~ScannerThread()
{
    // run uses the members, so it has to end before they go. The wait for a worker's reply is
    // polled, so the exit signal is seen quickly, well within these ten seconds.
    stopThread (10000);
}

void ScannerThread::appendActivity (const juce::File& log, const juce::String& text)
{
    const auto time = juce::Time::getCurrentTime().toString (false, true, true, true);
    // Appended line by line, as in "[14:05:09] START   C:\VST\a.dll". If the process dies, a START
    // without its FINISHED names the file that was being examined.
    log.appendText ("[" + time + "] " + text + "\n", false, false, "\r\n");
}

void ScannerThread::run()
{
    juce::OwnedArray<juce::AudioPluginFormat> formats;
    formats.add (new juce::VST3PluginFormat());
    formats.add (new Vst2PluginFormat());

    auto list = std::make_unique<juce::KnownPluginList>();
    // Starting from the known entries lets scanNextFile pass over files that are listed and
    // unchanged.
    if (knownListXml != nullptr)
        list->recreateFromXml (*knownListXml);

    // The callbacks capture this thread, and the list handed to onFinished still owns the scanner,
    // so that list must not be used for scanning once the thread is gone.
    auto scanner = std::make_unique<VintaroCustomScanner> (
        [this] { return shouldStop(); },
        skipRequested,
        isBlacklisted,
        [this] (const juce::String& path) {
            appendActivity (activityLogFile, "START   " + path);
            if (onProgress)
                onProgress (progress, path);
        },
        [this] (const juce::String& path, const juce::String& status, juce::uint32 ms, int count) {
            appendActivity (activityLogFile, "FINISHED[" + status + "] " + path + "  (" + juce::String (ms) + " ms, "
                                                 + juce::String (count) + " types)");
            // Must match the status text VintaroCustomScanner reports for a user's skip. Timeouts
            // and lost connections do not reach this blacklist.
            if (status == "SKIPPED" && addToBlacklist)
                addToBlacklist (path);
        });
    // Has to be set before the scanner is moved into the list.
    scanner->workerFile = workerFile;
    list->setCustomScanner (std::move (scanner));

    for (int i = 0; i < formats.size() && ! shouldStop(); ++i)
        scanPass (*list, *formats[i], i, formats.size());

    // A stop asked for by the user still hands over what was found; a thread told to exit
    // (the owner is going) hands over nothing.
    if (! threadShouldExit() && onFinished)
        onFinished (std::move (list), ! stopRequested.load());
}

void ScannerThread::scanPass (juce::KnownPluginList& list, juce::AudioPluginFormat& format, int passIndex, int numPasses)
{
    // When this goes out of scope at the end of a pass, JUCE calls scanFinished on the custom
    // scanner, which lets the worker go.
    juce::PluginDirectoryScanner scanner (list, format, searchPath, true, deadMansPedalFile, false);

    juce::String name;
    while (! shouldStop() && scanner.scanNextFile (true, name))
    {
        float p = scanner.getProgress();
        // Written as a negation so that NaN, which fails every comparison, also becomes 1, as does
        // a value out of range.
        if (! (p >= 0.0f && p <= 1.0f))
            p = 1.0f;
        // Each pass fills an equal share: halfway through the second of two, (1 + 0.5) / 2 gives
        // 0.75.
        progress = ((float) passIndex + p) / (float) numPasses;
        if (onProgress)
            onProgress (progress, name);
    }
}
