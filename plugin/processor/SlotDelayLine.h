#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A slot's input delayed by its plug-in's latency: the dry share of a partial mix, and the
    whole signal of a slot that is skipped while faded out, then line up sample for sample with
    what the plug-in gives back, and the chain's timing always matches the latency the host
    compensates for.

    Every block of a slot goes in (processed or skipped), so the line holds the recent input
    whenever a ramp starts. A change of delay jumps at once, as the plug-in's own output does.
    A line that misses a block is told to forget: it then gives silence until new input has
    filled the delay, never audio from before the gap.

    Threads: reserve runs on the message thread under the chain lock (it allocates and keeps
    what the line holds); write and read run on the audio thread and never allocate. */
class SlotDelayLine
{
public:
    /** Room for delays up to maxDelay samples with blocks of up to maxBlock samples on
        numChannels channels; grows only, keeping the samples held. */
    void reserve (int numChannels, int maxDelay, int maxBlock);

    /** Takes the block's first numChannels channels in (fewer when the line has fewer). */
    void write (const juce::AudioBuffer<float>& input) noexcept;
    /** Writes into out the numSamples of input that preceded the end of the last write by
        delay + numSamples, i.e. the last block delayed by delay samples (limited to what the
        line can hold); samples older than what was written since the last forget are
        silence. Channels of out beyond the line's are left alone. */
    void read (juce::AudioBuffer<float>& out, int numSamples, int delay) const noexcept;
    /** Audio thread, or under the chain lock: what the line holds is from before a gap and is
        never read again. Costs nothing, whatever the line's size. */
    void forget() noexcept { written = 0; }

private:
    juce::AudioBuffer<float> ring;
    int size = 0; // a power of two, or 0
    int writePosition = 0;
    int written = 0; // samples written since the last forget, at most size
};
