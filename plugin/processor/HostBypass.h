#pragma once

#include "SlotDelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The host's bypass, as late as the latency the host compensates for: while bypassed the
    output is the input delayed by the chain's reported latency, and every change crossfades
    over a few milliseconds. The chain keeps running underneath, unheard while bypassed, so
    notes, ramps and the plug-ins' own delays and tails stay current, and leaving the bypass
    is as smooth as entering it.

    Threads: prepare and setDelay off the audio thread under the chain lock (they allocate);
    the rest on the audio thread under the chain lock. */
class HostBypass
{
public:
    static constexpr double fadeMs = 10.0;

    void prepare (int numChannels, int blockSize, double sampleRate);
    /** The latency the host is told for the chain: the bypassed signal's delay. */
    void setDelay (int samples);

    /** Before the chain: the piece's input, and whether the host bypasses now. */
    void takeInput (const juce::AudioBuffer<float>& input, bool bypassed) noexcept;
    /** After the chain: the piece's output becomes what the bypass gives. */
    void applyTo (juce::AudioBuffer<float>& output) noexcept;
    /** The host does not bypass and no change is fading: the chain's output is heard alone. */
    bool isOff() const noexcept { return ! target && share <= 0.0f; }
    /** A block the bypass did not see: what its line holds is from before a gap. */
    void missedBlock() noexcept { line.forget(); }

private:
    SlotDelayLine line;
    juce::AudioBuffer<float> delayed;
    int numChannels = 2, blockSize = 512, delay = 0;
    float step = 1.0f / 480.0f;
    float share = 0.0f; // of the bypassed signal in the output: 0 the chain's, 1 the bypass's
    bool target = false;

    void crossfade (juce::AudioBuffer<float>& output) noexcept;
};
