/*
 * Each block goes through takeInput, which sets target and feeds the line while it is needed, then
 * applyTo, which reads it back delay samples late and mixes it in by share. share moves by step
 * towards target and carries over between blocks, so a change in mid-fade turns round from where
 * it stands. prepare and setDelay size the line beforehand.
 */
#include "HostBypass.h"

void HostBypass::prepare (int channels, int newBlockSize, double sampleRate)
{
    numChannels = juce::jmax (1, channels);
    blockSize = juce::jmax (1, newBlockSize);
    // At 48000 Hz the fade takes 480 samples; the minimum of one keeps the division finite.
    step = 1.0f / (float) juce::jmax (1, juce::roundToInt (sampleRate * fadeMs / 1000.0));
    delayed.setSize (numChannels, blockSize, false, false, true);
    line.reserve (numChannels, delay, blockSize);
    line.forget(); // held at another rate
}

void HostBypass::setDelay (int samples)
{
    delay = juce::jmax (0, samples);
    line.reserve (numChannels, delay, blockSize);
}

void HostBypass::takeInput (const juce::AudioBuffer<float>& input, bool bypassed) noexcept
{
    target = bypassed;
    // Without a latency the line is needed only while the bypass is heard.
    if (delay > 0 || ! isOff())
        line.write (input);
    else
        line.forget();
}

void HostBypass::applyTo (juce::AudioBuffer<float>& output) noexcept
{
    if (isOff())
        return;
    if (target && share >= 1.0f)
    {
        line.read (output, output.getNumSamples(), delay);
        return;
    }
    crossfade (output);
}

void HostBypass::crossfade (juce::AudioBuffer<float>& output) noexcept
{
    const int channels = juce::jmin (output.getNumChannels(), numChannels);
    const int numSamples = juce::jmin (output.getNumSamples(), blockSize);
    delayed.setSize (numChannels, numSamples, false, false, true);
    line.read (delayed, numSamples, delay);

    const float direction = target ? step : -step;
    float shareNow = share;
    for (int c = 0; c < channels; ++c)
    {
        auto* out = output.getWritePointer (c);
        const auto* bypassed = delayed.getReadPointer (c);
        // Every channel starts from the block's opening share, so all follow the same ramp.
        shareNow = share;
        for (int s = 0; s < numSamples; ++s)
        {
            shareNow = juce::jlimit (0.0f, 1.0f, shareNow + direction);
            out[s] += (bypassed[s] - out[s]) * shareNow;
        }
    }
    share = shareNow;
}
