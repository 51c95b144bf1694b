#pragma once

#include "plugin/sandbox/SandboxBlock.h"
#include "plugin/sandbox/SandboxSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

/** The sandbox's audio thread: waits for the host's next request in the shared block, runs
    the plug-in on it and answers with the same number. While the message thread holds the
    process lock (preparing the plug-in) a request is answered as skipped; a request the host
    replaced while it was being read is not answered at all. Between requests it raises the
    heartbeat every 50 ms. */
class SlotAudioLoop : public juce::Thread
{
public:
    SlotAudioLoop (SandboxBlock::Layout& block, SandboxSignal& request, SandboxSignal& reply,
                   juce::AudioPluginInstance& plugin, std::mutex& processLock);
    ~SlotAudioLoop() override;

    void run() override;

private:
    class BlockPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> position;
        juce::Optional<PositionInfo> getPosition() const override { return position; }
    };

    SandboxBlock::Layout& block;
    SandboxSignal& requestSignal;
    SandboxSignal& replySignal;
    juce::AudioPluginInstance& plugin;
    std::mutex& processLock;
    juce::MidiBuffer midi;
    BlockPlayHead playHead;
    bool nonRealtime = false;
    // Requests made before this loop was created are not answered (the host has moved on);
    // every later one is, however late the thread itself starts.
    std::uint32_t answered;

    float* channelPointers[SandboxBlock::maxChannels] {};
    juce::AudioBuffer<float> buffer;

    void answer (std::uint32_t seq);
    /** Reads request seq into the output area, the MIDI and the play head; false when the
        host published a newer one meanwhile (what was read may be torn). */
    bool takeRequest (std::uint32_t seq);
};
