#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A WAV file as the tests read it back: its format and its samples. */
struct WavContents
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;

    static WavContents read (const juce::File& file);

    double seconds() const { return sampleRate > 0 ? samples.getNumSamples() / sampleRate : 0.0; }
    /** The amplitude of a sine of frequency hz in channel over [start, start + length) seconds. */
    float toneAmplitude (int channel, double hz, double startSeconds, double lengthSeconds) const;
    float peak (int channel, double startSeconds, double lengthSeconds) const;
    /** Where the channel first reaches threshold, in seconds; -1 when it never does. */
    double firstReaching (int channel, float threshold) const;
};

/** Amplitude of the frequency hz in samples at rate (Goertzel, over whole cycles' worth). */
float toneAmplitude (const float* samples, int numSamples, double rate, double hz);
