/*
 * Runs a plug-in on audio blocks that another process places in shared memory. Sequence numbers
 * carry the control: the loop waits until the request number differs from the last one seen,
 * answers it, then publishes the same number as the reply. The plug-in works directly in the
 * shared output area, so no samples are copied back. The plug-in and the lock must outlive this
 * object.
 */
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
    // Cuts short a wait that could last 50 ms; the exit flag is already set when the loop wakes.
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
        // Read again after waking, so only the newest counts: if 6 and 7 both came while waiting
        // on 5, only 7 is answered.
        answered = header.requestSeq.load (std::memory_order_acquire);
        answer (answered);
    }
}

void SlotAudioLoop::answer (std::uint32_t seq)
{
    auto& header = block.header;
    // Only tried, never waited for: preparing a plug-in can take long, and the host would be left
    // without any reply.
    std::unique_lock<std::mutex> lock (processLock, std::try_to_lock);
    if (lock.owns_lock())
    {
        if (! takeRequest (seq))
            return; // the host has moved on and may be rewriting it: the next one is waiting
        plugin.processBlock (buffer, midi);
        header.midiOutBytes = SandboxBlockCodec::writeMidi (midi, block.midiOut);
        header.replyFlags = replyProcessed;
    }
    else
    {
        header.midiOutBytes = 0;
        header.replyFlags = replySkipped;
    }
    // Stored last and with release order, so a host that reads this number with acquire order also
    // sees the audio, MIDI and flags written before it.
    header.replySeq.store (seq, std::memory_order_release);
    replySignal.notify();
}

bool SlotAudioLoop::takeRequest (std::uint32_t seq)
{
    const auto& request = block.requestFor (seq);
    const int numSamples = juce::jlimit (0, maxSamples, (int) request.numSamples);
    const int numInputs = juce::jlimit (0, maxChannels, (int) request.numInputs);
    // The buffer serves as input and output, so it needs the larger count: with 1 input and 2
    // outputs, channel 0 gets the input and channel 1 is cleared.
    const int channels = juce::jlimit (0, maxChannels, juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()));
    const bool offline = (request.flags & SandboxBlock::offline) != 0;

    // The plug-in works in the output area: the input is copied there first.
    for (int c = 0; c < channels; ++c)
    {
        channelPointers[c] = block.output[c];
        if (c < numInputs)
            std::memcpy (block.output[c], request.input[c], sizeof (float) * (size_t) numSamples);
        else
            std::memset (block.output[c], 0, sizeof (float) * (size_t) numSamples);
    }
    SandboxBlockCodec::readMidi (request.midiIn, request.midiInBytes, numSamples, midi);
    playHead.position = SandboxBlockCodec::readPosition (request);

    // Whatever was read is whole only if the host has not published a newer request since.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (block.header.requestSeq.load (std::memory_order_relaxed) != seq)
        return false;

    // The plug-in is touched only from here on, after the request has proved whole, and told of
    // the mode only when it changes.
    if (offline != nonRealtime)
    {
        nonRealtime = offline;
        plugin.setNonRealtime (offline);
    }
    buffer.setDataToReferTo (channelPointers, channels, numSamples);
    plugin.setPlayHead (&playHead);
    return true;
}
