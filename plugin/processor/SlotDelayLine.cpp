/*
 * Keeps a slot's recent input in a ring whose size is a power of two, so positions wrap with a
 * mask. write advances the position and counts the valid samples; read looks back from there and
 * silences what the count does not cover. Both do nothing until reserve has given the ring a size.
 */
#include "SlotDelayLine.h"

void SlotDelayLine::reserve (int numChannels, int maxDelay, int maxBlock)
{
    numChannels = juce::jmax (1, numChannels);
    // A read reaches back a delay plus a block: 1000 + 512 samples need a ring of 2048.
    int needed = 1;
    while (needed < maxDelay + maxBlock)
        needed <<= 1;
    if (needed <= size && numChannels <= ring.getNumChannels())
        return;

    needed = juce::jmax (needed, size);
    juce::AudioBuffer<float> grown (juce::jmax (numChannels, ring.getNumChannels()), needed);
    grown.clear();
    // The held samples keep their order and age: oldest to newest they end the new ring, so
    // the next write goes to its start.
    const int older = size - writePosition;
    // The oldest sample sits at writePosition. Growing from 8 to 16 with writePosition 3 puts the
    // five older samples at 8 to 12 and the three newer at 13 to 15.
    for (int c = 0; c < ring.getNumChannels(); ++c)
    {
        grown.copyFrom (c, needed - size, ring, c, writePosition, older);
        grown.copyFrom (c, needed - writePosition, ring, c, 0, writePosition);
    }
    ring = std::move (grown);
    size = needed;
    writePosition = 0;
}

void SlotDelayLine::write (const juce::AudioBuffer<float>& input) noexcept
{
    if (size == 0)
        return;
    const int numSamples = juce::jmin (input.getNumSamples(), size);
    const int channels = juce::jmin (input.getNumChannels(), ring.getNumChannels());
    const int first = juce::jmin (numSamples, size - writePosition);
    for (int c = 0; c < channels; ++c)
    {
        ring.copyFrom (c, writePosition, input, c, 0, first);
        if (first < numSamples)
            ring.copyFrom (c, 0, input, c, first, numSamples - first);
    }
    // Channels the input lacks take in silence, or old audio would return from them.
    for (int c = channels; c < ring.getNumChannels(); ++c)
    {
        ring.clear (c, writePosition, first);
        if (first < numSamples)
            ring.clear (c, 0, numSamples - first);
    }
    writePosition = (writePosition + numSamples) & (size - 1);
    written = juce::jmin (size, written + numSamples);
}

void SlotDelayLine::read (juce::AudioBuffer<float>& out, int numSamples, int delay) const noexcept
{
    if (size == 0)
        return;
    numSamples = juce::jmin (numSamples, out.getNumSamples(), size);
    delay = juce::jlimit (0, juce::jmax (0, size - numSamples), delay);
    // The mask also wraps negative values: with size 8, position 2, 4 samples and delay 3, -5
    // becomes 3.
    const int start = (writePosition - numSamples - delay) & (size - 1);
    const int first = juce::jmin (numSamples, size - start);
    const int channels = juce::jmin (out.getNumChannels(), ring.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        out.copyFrom (c, 0, ring, c, start, first);
        if (first < numSamples)
            out.copyFrom (c, first, ring, c, 0, numSamples - first);
    }
    // Sample i is delay + numSamples - i samples old; older than what was written is silence.
    const int stale = juce::jlimit (0, numSamples, delay + numSamples - written);
    // With delay 100, 64 samples wanted and 120 written, the first 44 are cleared.
    for (int c = 0; c < channels; ++c)
        out.clear (c, 0, stale);
}
