#pragma once

#include "ScannerSuperprocess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Examines every plug-in file in the scanner worker instead of the host, one file per
    request, reusing one worker until a file fails, is skipped, or a pass ends. */
class VintaroCustomScanner : public juce::KnownPluginList::CustomScanner
{
public:
    using FileFinished = std::function<void (const juce::String& path, const juce::String& status,
                                              juce::uint32 elapsedMs, int numDescriptions)>;

    VintaroCustomScanner (std::function<bool()> shouldExit,
                          std::function<bool()> skipRequested,
                          std::function<bool (const juce::String&)> isBlacklisted,
                          std::function<void (const juce::String&)> onFileStart,
                          FileFinished onFileFinished);
    ~VintaroCustomScanner() override;

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override;
    void scanFinished() override;

    /** Longest wait for one reply; 10 minutes unless the owner sets another value. */
    int perFileTimeoutMs = 600000;
    /** The worker program; the one beside this plug-in's binary unless set. */
    juce::File workerFile = ScannerSuperprocess::defaultWorkerFile();

private:
    std::function<bool()> shouldExit;
    std::function<bool()> skipRequested;
    std::function<bool (const juce::String&)> isBlacklisted;
    std::function<void (const juce::String&)> onFileStart;
    FileFinished onFileFinished;

    std::unique_ptr<ScannerSuperprocess> superprocess;
    bool skipHappened = false;

    bool scanInWorker (const juce::String& formatName, const juce::String& file,
                       juce::OwnedArray<juce::PluginDescription>& result);
    void report (const juce::String& file, const char* status, juce::uint32 startMs, int count);
};
