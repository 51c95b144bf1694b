#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What a sandboxed slot plays when its sandbox does not answer in time or is down: its own
    input, delayed by the plug-in's latency so the chain stays aligned, with a short
    crossfade at every change between the plug-in's sound and this one.
    Audio thread only, after prepare (message thread); never allocates while processing. */
class SandboxFallback
{
public:
    void prepare (int numChannels, int maxBlockSize, double sampleRate);

    /** Before the exchange: keeps the block's input. */
    void pushInput (const juce::AudioBuffer<float>& buffer);
    /** The exchange failed: writes the delayed input (fading in from the plug-in's last
        output when it was heard until now). */
    void replaceWithDry (juce::AudioBuffer<float>& buffer, int latency);
    /** The exchange succeeded: fades from the delayed input when that was heard until now,
        and remembers the output's end for the next change. */
    void acceptWet (juce::AudioBuffer<float>& buffer, int latency);

    bool isPlayingDry() const noexcept { return playingDry; }

private:
    juce::AudioBuffer<float> history, scratch;
    std::vector<float> lastWet;
    int writePosition = 0;
    int maxDelay = 0; // the longest latency followed at the prepared rate (PluginTiming)
    int fadeSamples = 64;
    bool playingDry = false;

    void readDelayed (juce::AudioBuffer<float>& destination, int numChannels, int numSamples, int latency) const;
};
