#pragma once

#include "PipeWorker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <mutex>

/** Serves the plug-in's requests: one file per request, one reply per request, in order.
    VST3 modules are read on the pipe's reader thread when their factory lists classes;
    everything else waits for the message thread and the framework's own lister. A reply the
    plug-in would refuse for its size goes as an empty list. */
class ScannerWorker : public PipeWorker,
                      public juce::AsyncUpdater
{
public:
    static constexpr const char* uniqueId = "VintaroScannerIPC_v1";

    ScannerWorker();
    ~ScannerWorker() override;

    void handleMessageFromCoordinator (juce::MemoryBlock&& message) override;
    void handleConnectionMade() override {}
    void handleConnectionLost() override;
    void handleAsyncUpdate() override;

    /** Decodes a request (format name, file or identifier) and finds its descriptions. */
    juce::OwnedArray<juce::PluginDescription> doScan (const juce::MemoryBlock& request);
    void sendResults (const juce::OwnedArray<juce::PluginDescription>& results);

    /** The reply's text: a "LIST" element holding one "PLUGIN" element per description. */
    static juce::String makeReplyText (const juce::OwnedArray<juce::PluginDescription>& results);

private:
    std::mutex workerLock;
    std::deque<juce::MemoryBlock> pendingRequests;
    juce::AudioPluginFormatManager formatManager;
};
