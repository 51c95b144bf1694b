/*
 * Keeps recent input in a ring per channel and plays it back, delayed, for blocks that have no
 * plug-in output. For each block pushInput must come first, then either replaceWithDry or
 * acceptWet, because both measure the delay back from the writePosition that pushInput has just
 * advanced. playingDry carries the outcome from one block to the next, so a crossfade is made only
 * where the source changes.
 */
#include "SandboxFallback.h"

#include "plugin/hosting/PluginTiming.h"

void SandboxFallback::prepare (int numChannels, int maxBlockSize, double sampleRate)
{
    const int channels = juce::jmax (1, numChannels);
    maxDelay = PluginTiming::latencyCapSamples (sampleRate);
    // Holds the longest delay plus one whole block, so the block just pushed has not overwritten
    // the oldest sample readDelayed can ask for. With maxDelay 4800 and blocks of 512 the ring has
    // 5313 samples, and a read reaches back 5312 at most.
    history.setSize (channels, maxDelay + juce::jmax (1, maxBlockSize) + 1);
    history.clear();
    scratch.setSize (channels, juce::jmax (1, maxBlockSize));
    // With playingDry false as well, a first block that falls back rises from silence.
    lastWet.assign ((size_t) channels, 0.0f);
    writePosition = 0;
    // About 3 ms: short enough not to smear, long enough not to click.
    fadeSamples = juce::jlimit (16, 512, (int) (sampleRate * 0.003));
    playingDry = false;
}

void SandboxFallback::pushInput (const juce::AudioBuffer<float>& buffer)
{
    const int size = history.getNumSamples();
    const int numSamples = juce::jmin (buffer.getNumSamples(), scratch.getNumSamples());
    const int channels = juce::jmin (buffer.getNumChannels(), history.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        // At writePosition 5200 of 5313, a block of 512 is split into 113 samples up to the end
        // and 399 from the start.
        const int first = juce::jmin (numSamples, size - writePosition);
        history.copyFrom (c, writePosition, buffer, c, 0, first);
        if (first < numSamples)
            history.copyFrom (c, 0, buffer, c, first, numSamples - first);
    }
    writePosition = (writePosition + numSamples) % size;
}

void SandboxFallback::readDelayed (juce::AudioBuffer<float>& destination, int numChannels, int numSamples, int latency) const
{
    const int size = history.getNumSamples();
    const int delay = juce::jlimit (0, maxDelay, latency);
    // The block just pushed ends at writePosition; its first sample delayed by `delay`.
    int start = writePosition - numSamples - delay;
    // With writePosition 100, 512 samples and a delay of 1000, start is -1412 and wraps to 3901 in
    // a ring of 5313.
    while (start < 0)
        start += size;
    for (int c = 0; c < numChannels; ++c)
    {
        // Channels beyond those of the ring repeat its last one.
        const int source = juce::jmin (c, history.getNumChannels() - 1);
        const int first = juce::jmin (numSamples, size - start);
        destination.copyFrom (c, 0, history, source, start, first);
        if (first < numSamples)
            destination.copyFrom (c, first, history, source, 0, numSamples - first);
    }
}

void SandboxFallback::replaceWithDry (juce::AudioBuffer<float>& buffer, int latency)
{
    const int numSamples = juce::jmin (buffer.getNumSamples(), scratch.getNumSamples());
    const int channels = buffer.getNumChannels();
    readDelayed (buffer, channels, numSamples, latency);
    if (! playingDry)
    {
        // From the last sample heard to the dry signal: no step in the waveform.
        const int fade = juce::jmin (fadeSamples, numSamples);
        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const float held = lastWet[(size_t) juce::jmin (c, (int) lastWet.size() - 1)];
            for (int i = 0; i < fade; ++i)
            {
                // Stays strictly between 0 and 1: a fade of 4 samples gives 0.2, 0.4, 0.6 and 0.8.
                const float g = (float) (i + 1) / (float) (fade + 1);
                out[i] = held * (1.0f - g) + out[i] * g;
            }
        }
    }
    playingDry = true;
}

void SandboxFallback::acceptWet (juce::AudioBuffer<float>& buffer, int latency)
{
    const int numSamples = juce::jmin (buffer.getNumSamples(), scratch.getNumSamples());
    const int channels = juce::jmin (buffer.getNumChannels(), scratch.getNumChannels());
    if (playingDry)
    {
        // Goes to scratch because buffer already holds the plug-in's output, which the fade still
        // needs.
        readDelayed (scratch, channels, numSamples, latency);
        const int fade = juce::jmin (fadeSamples, numSamples);
        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c);
            const auto* dry = scratch.getReadPointer (c);
            for (int i = 0; i < fade; ++i)
            {
                const float g = (float) (i + 1) / (float) (fade + 1);
                out[i] = dry[i] * (1.0f - g) + out[i] * g;
            }
        }
    }
    playingDry = false;
    // Taken after the crossfade, so it is the level really sent out, from which replaceWithDry
    // starts its fade.
    for (int c = 0; c < juce::jmin (channels, (int) lastWet.size()); ++c)
        lastWet[(size_t) c] = numSamples > 0 ? buffer.getSample (c, numSamples - 1) : 0.0f;
}
