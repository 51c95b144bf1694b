#pragma once

#include "ChainSlot.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The per-block sample work of the audio path: channel adaptation for a slot's plug-in,
    ramp stepping, the wet/dry mix and mono folding. Audio thread only; allocates only when a
    plug-in needs a larger work buffer than was prepared. */
class SlotMixer
{
public:
    /** Channels a plug-in needs in the buffer it is handed: the larger of its ins and outs. */
    static int channelsNeeded (const juce::AudioProcessor& plugin);

    /** Picks the buffer the slot's plug-in processes: the host buffer itself when the plug-in
        takes its channel count (or has no inputs), otherwise workBuffer filled from it. Asked
        for every slot in every block, and nearly always the host buffer, so that test is inline. */
    static juce::AudioBuffer<float>& prepareInput (const juce::AudioProcessor& plugin,
                                                   juce::AudioBuffer<float>& host,
                                                   juce::AudioBuffer<float>& workBuffer)
    {
        const int n = host.getNumChannels();
        const int k = plugin.getTotalNumInputChannels();
        // A plug-in with more outputs than inputs still needs room for them, or the host
        // wrapper would write past the buffer.
        if ((k < 1 || k == n) && plugin.getTotalNumOutputChannels() <= n)
            return host;
        return adaptInput (plugin, host, workBuffer);
    }

    /** Steps the slot's ramp sample by sample and writes (1 − g) × dry + g × wet to host,
        with non-finite wet samples taken as silence. */
    static void stepRampAndMix (ChainSlot& slot, juce::AudioBuffer<float>& host,
                                const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet);

    /** True when the slot stays fully wet for the whole block: no ramp runs or waits. Asked
        for every slot in every block, so inline. */
    static bool isSteadyFullyWet (const ChainSlot& slot) noexcept
    {
        return ! slot.rampStartRequested.load() && slot.rampSamplesLeft == 0 && slot.currentMix.load() == 1.0f;
    }

    /** The fully wet case of the mix: host = wet with non-finite samples taken as silence.
        Gives the same samples as the mix at g = 1 without needing the dry signal. */
    static void takeWet (juce::AudioBuffer<float>& host, const juce::AudioBuffer<float>& wet);

    /** Writes the mean of all channels to every channel (nothing with one channel). */
    static void foldToMono (juce::AudioBuffer<float>& buffer);

    static bool isFinite (float sample) noexcept;

private:
    /** workBuffer filled from host with the channels the plug-in takes. */
    static juce::AudioBuffer<float>& adaptInput (const juce::AudioProcessor& plugin, juce::AudioBuffer<float>& host,
                                                 juce::AudioBuffer<float>& workBuffer);
};
