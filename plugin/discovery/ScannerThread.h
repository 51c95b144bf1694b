#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** One scan of the search path on a private copy of the known list: VST3 first, then VST 2,
    every file examined in the scanner worker, the result handed over when complete. */
class ScannerThread : public juce::Thread
{
public:
    using ProgressFn = std::function<void (float progress, const juce::String& name)>;
    /** The list as scanned, and whether the whole search path was scanned. */
    using FinishedFn = std::function<void (std::unique_ptr<juce::KnownPluginList>, bool complete)>;

    ScannerThread (juce::FileSearchPath searchPath,
                   juce::File deadMansPedalFile,
                   juce::File activityLogFile,
                   std::unique_ptr<juce::XmlElement> knownListXml,
                   std::function<bool()> skipRequested,
                   std::function<bool (const juce::String&)> isBlacklisted,
                   std::function<void (const juce::String&)> addToBlacklist,
                   ProgressFn onProgress,
                   FinishedFn onFinished,
                   juce::File workerFile);
    ~ScannerThread() override;

    void run() override;
    /** Ends the scan after the file being examined is abandoned; what was found is still
        handed over, marked incomplete. Any thread. */
    void requestStop() noexcept { stopRequested = true; }

    /** "[time of day] text" to the activity log. */
    static void appendActivity (const juce::File& log, const juce::String& text);

private:
    juce::FileSearchPath searchPath;
    juce::File deadMansPedalFile;
    juce::File activityLogFile;
    std::unique_ptr<juce::XmlElement> knownListXml;
    std::function<bool()> skipRequested;
    std::function<bool (const juce::String&)> isBlacklisted;
    std::function<void (const juce::String&)> addToBlacklist;
    ProgressFn onProgress;
    FinishedFn onFinished;
    juce::File workerFile;
    float progress = 0.0f;

    std::atomic<bool> stopRequested { false };

    bool shouldStop() const { return threadShouldExit() || stopRequested.load(); }
    void scanPass (juce::KnownPluginList& list, juce::AudioPluginFormat& format, int passIndex, int numPasses);
};
