#include "SlotAudioLoop.h"

#include "plugin/sandbox/SandboxBlockCodec.h"

using namespace SandboxBlock;

SlotAudioLoop::SlotAudioLoop (Layout& b, SandboxSignal& request, SandboxSignal& reply, juce::AudioPluginInstance& p,
                              std::mutex& lock)
    : juce::Thread ("Vintaro sandbox audio"), block (b), requestSignal (request), replySignal (reply), plugin (p), processLock (lock),
      answered (b.header.requestSeq.load (std::memory_order_acquire))
{
    midi.ensureSize ((size_t) midiBytes * 2);
}

SlotAudioLoop::~SlotAudioLoop()
{
    signalThreadShouldExit();
    requestSignal.notify();
    stopThread (4000);
}

void SlotAudioLoop::run()
{
    auto& header = block.header;
    while (! threadShouldExit())
    {
        if (! requestSignal.waitWhileEquals (answered, 0, 50 * 1000))
        {
            header.heartbeat.fetch_add (1, std::memory_order_relaxed);
            continue;
        }
        answered = header.requestSeq.load (std::memory_order_acquire);
        answer (answered);
    }
}

void SlotAudioLoop::answer (std::uint32_t seq)
{
    auto& header = block.header;
    std::unique_lock<std::mutex> lock (processLock, std::try_to_lock);
    if (lock.owns_lock())
    {
        process();
        header.replyFlags = replyProcessed;
    }
    else
    {
        header.midiOutBytes = 0;
        header.replyFlags = replySkipped;
    }
    header.replySeq.store (seq, std::memory_order_release);
    replySignal.notify();
}

void SlotAudioLoop::process()
{
    auto& header = block.header;
    const int numSamples = juce::jlimit (0, maxSamples, (int) header.numSamples);
    const int numInputs = juce::jlimit (0, maxChannels, (int) header.numInputs);
    const int channels = juce::jlimit (0, maxChannels, juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()));

    const bool offline = (header.flags & SandboxBlock::offline) != 0;
    if (offline != nonRealtime)
    {
        nonRealtime = offline;
        plugin.setNonRealtime (offline);
    }

    // The plug-in works in the output area: the input is copied there first.
    float* channelPointers[maxChannels];
    for (int c = 0; c < channels; ++c)
    {
        channelPointers[c] = block.output[c];
        if (c < numInputs)
            std::memcpy (block.output[c], block.input[c], sizeof (float) * (size_t) numSamples);
        else
            std::memset (block.output[c], 0, sizeof (float) * (size_t) numSamples);
    }
    juce::AudioBuffer<float> buffer (channelPointers, channels, numSamples);

    SandboxBlockCodec::readMidi (block.midiIn, header.midiInBytes, numSamples, midi);
    playHead.position = SandboxBlockCodec::readPosition (header);
    plugin.setPlayHead (&playHead);
    plugin.processBlock (buffer, midi);
    header.midiOutBytes = SandboxBlockCodec::writeMidi (midi, block.midiOut);
}
