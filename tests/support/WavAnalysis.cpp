/*
 * Loads a whole WAV file into memory and measures tones, peaks and onsets in it. read() fills the
 * struct once; the measuring methods turn seconds into sample positions with the file's own rate
 * and work on the stored samples.
 */
#include "WavAnalysis.h"

#include <cmath>

WavContents WavContents::read (const juce::File& file)
{
    WavContents c;
    juce::WavAudioFormat format;
    // The format takes over the stream, and true has it deleted even if no reader can be made. A
    // null reader leaves readable false.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return c;
    c.readable = true;
    c.sampleRate = reader->sampleRate;
    c.numChannels = (int) reader->numChannels;
    c.bitsPerSample = (int) reader->bitsPerSample;
    c.samples.setSize (c.numChannels, (int) reader->lengthInSamples);
    reader->read (&c.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return c;
}

float WavContents::toneAmplitude (int channel, double hz, double startSeconds, double lengthSeconds) const
{
    // Both limits keep the span inside the file: a start of 1.5 s in a 1 s file at 48000 Hz
    // becomes 48000 and the length 0, for which the free function gives 0.
    const int start = juce::jlimit (0, samples.getNumSamples(), (int) (startSeconds * sampleRate));
    const int length = juce::jlimit (0, samples.getNumSamples() - start, (int) (lengthSeconds * sampleRate));
    return ::toneAmplitude (samples.getReadPointer (channel, start), length, sampleRate, hz);
}

float WavContents::peak (int channel, double startSeconds, double lengthSeconds) const
{
    const int start = juce::jlimit (0, samples.getNumSamples(), (int) (startSeconds * sampleRate));
    const int length = juce::jlimit (0, samples.getNumSamples() - start, (int) (lengthSeconds * sampleRate));
    return samples.getMagnitude (channel, start, length);
}

double WavContents::firstReaching (int channel, float threshold) const
{
    const float* data = samples.getReadPointer (channel);
    // The absolute value counts negative swings too; index 24000 at 48000 Hz gives 0.5.
    for (int i = 0; i < samples.getNumSamples(); ++i)
        if (std::abs (data[i]) >= threshold)
            return i / sampleRate;
    return -1.0;
}

// Correlates the samples with a cosine and a sine, so the tone's phase doesn't matter. Over whole
// cycles a sine of amplitude A gives a magnitude of A * numSamples / 2, hence the factor 2 /
// numSamples at the end. For 1000 Hz at 48000 Hz, 4800 samples are exactly 100 cycles; a partial
// cycle would blur the result.
float toneAmplitude (const float* samples, int numSamples, double rate, double hz)
{
    if (numSamples <= 0)
        return 0.0f;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        re += samples[i] * std::cos (w * i);
        im -= samples[i] * std::sin (w * i);
    }
    return (float) (2.0 * std::sqrt (re * re + im * im) / numSamples);
}
