/*
 * Bounds the latency and tail a plug-in reports, latency by a cap that scales with the sample rate
 * and tails by a fixed number of seconds.
 */
#include "PluginTiming.h"

#include <cmath>

int PluginTiming::latencyCapSamples (double sampleRate) noexcept
{
    // A rate that is not a number or below any real one still gives a usable cap.
    const double rate = sampleRate >= 8000.0 ? juce::jmin (sampleRate, 768000.0) : 8000.0;
    // 48000 Hz gives 192000 samples; the highest rate let through gives 3072000, well inside an
    // int.
    return (int) std::ceil (rate * maxLatencySeconds);
}

int PluginTiming::clampLatency (int samples, double sampleRate) noexcept
{
    return juce::jlimit (0, latencyCapSamples (sampleRate), samples);
}

int PluginTiming::latencySamples (const juce::AudioProcessor& plugin, double sampleRate)
{
    return clampLatency (plugin.getLatencySamples(), sampleRate);
}

double PluginTiming::tailSeconds (const juce::AudioProcessor& plugin)
{
    const double tail = plugin.getTailLengthSeconds();
    if (std::isinf (tail) && tail > 0.0)
        return tail;
    return tail > 0.0 ? juce::jmin (tail, maxTailSeconds) : 0.0; // NaN compares false
}

double PluginTiming::addTails (double a, double b) noexcept
{
    if (std::isinf (a) || std::isinf (b))
        return std::numeric_limits<double>::infinity();
    // Tails of 20 and 15 seconds add up to 35 and are told as 30.
    return juce::jmin (a + b, maxTailSeconds);
}
