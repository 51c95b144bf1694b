/*
 * Carries the sound from a replaced chain over to the new one and holds the old slots until they
 * are collected. retire starts the fade, the audio thread mixes piece by piece until
 * fadeSamplesLeft reaches zero, and takeDisposable then hands the slots out. The audio thread only
 * counts down here: it never moves or destroys a slot.
 */
#include "ChainCrossfade.h"

void ChainCrossfade::prepare (int numChannels, int blockSize, double sampleRate)
{
    oldPath.setSize (numChannels, juce::jmax (1, blockSize), false, false, true);
    silentMidi.ensureSize (4096);
    // At 48000 Hz the 10 ms fade takes 480 samples; the minimum of 1 keeps mixInto from dividing
    // by zero.
    fadeSamples = juce::jmax (1, juce::roundToInt (sampleRate * fadeMs / 1000.0));
    active = true;
}

void ChainCrossfade::retire (std::vector<ChainSlot>&& old)
{
    // A fade still running is cut short: its slots are not heard from now on.
    for (auto& slot : fading)
        disposable.push_back (std::move (slot));
    fading.clear();
    fadeSamplesLeft = 0;

    // Into an empty chain (a project opening) the restored one holds from the first sample.
    if (active && ! old.empty())
    {
        fading = std::move (old);
        fadeSamplesLeft = fadeSamples;
        retiredAtMs = juce::Time::getMillisecondCounter();
        return;
    }
    for (auto& slot : old)
        disposable.push_back (std::move (slot));
}

std::vector<ChainSlot> ChainCrossfade::takeDisposable (bool everything)
{
    // The unsigned difference stays right when the millisecond counter wraps round to zero.
    const bool stalled = juce::Time::getMillisecondCounter() - retiredAtMs > maxWaitMs;
    if (! fading.empty() && (everything || ! isFading() || stalled))
    {
        for (auto& slot : fading)
            disposable.push_back (std::move (slot));
        fading.clear();
        fadeSamplesLeft = 0;
    }
    return std::move (disposable);
}

juce::AudioBuffer<float>& ChainCrossfade::oldPathFor (const juce::AudioBuffer<float>& input) noexcept
{
    const int channels = juce::jmin (input.getNumChannels(), oldPath.getNumChannels());
    const int samples = juce::jmin (input.getNumSamples(), oldPath.getNumSamples());
    oldPath.setSize (oldPath.getNumChannels(), samples, false, false, true);
    for (int c = 0; c < channels; ++c)
        oldPath.copyFrom (c, 0, input, c, 0, samples);
    return oldPath;
}

juce::MidiBuffer& ChainCrossfade::oldPathMidi() noexcept
{
    silentMidi.clear();
    return silentMidi;
}

void ChainCrossfade::mixInto (juce::AudioBuffer<float>& output) noexcept
{
    const int channels = juce::jmin (output.getNumChannels(), oldPath.getNumChannels());
    const int samples = juce::jmin (output.getNumSamples(), oldPath.getNumSamples());
    const int done = fadeSamples - fadeSamplesLeft;
    for (int c = 0; c < channels; ++c)
    {
        auto* out = output.getWritePointer (c);
        const auto* old = oldPath.getReadPointer (c);
        for (int s = 0; s < samples; ++s)
        {
            // With 480 fade samples the first sample takes 1/480 of the new chain and the 480th
            // all of it; the limit keeps the rest of the piece at the new signal.
            const float share = juce::jmin (1.0f, (float) (done + s + 1) / (float) fadeSamples);
            out[s] = old[s] + (out[s] - old[s]) * share;
        }
    }
    fadeSamplesLeft = juce::jmax (0, fadeSamplesLeft - samples);
}
