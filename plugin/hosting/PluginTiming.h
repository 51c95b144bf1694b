#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The one reading of a hosted plug-in's latency and tail, so that what the host is told and
    what the dry paths follow never disagree: a negative or absurd figure from a broken plug-in
    becomes a safe one. Pure apart from asking the plug-in: any thread. */
struct PluginTiming
{
    /** The longest latency followed (and reported) for one plug-in, in time, so the cap means
        the same at every rate. */
    static constexpr double maxLatencySeconds = 4.0;
    /** The longest tail told for the chain, and the longest a silenced plug-in is drained. */
    static constexpr double maxTailSeconds = 30.0;

    static int latencyCapSamples (double sampleRate) noexcept;
    /** 0 for a negative figure, at most the cap at this rate. */
    static int clampLatency (int samples, double sampleRate) noexcept;
    static int latencySamples (const juce::AudioProcessor& plugin, double sampleRate);

    /** The plug-in's tail: 0 for a negative or not-a-number figure, infinity kept, else at
        most maxTailSeconds. */
    static double tailSeconds (const juce::AudioProcessor& plugin);
    /** Tails of plug-ins in series: their sum, capped; infinite when one is. */
    static double addTails (double a, double b) noexcept;
};
