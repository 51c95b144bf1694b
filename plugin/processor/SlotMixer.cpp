#include "SlotMixer.h"

#include <cstring>

int SlotMixer::channelsNeeded (const juce::AudioProcessor& plugin)
{
    return juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
}

juce::AudioBuffer<float>& SlotMixer::adaptInput (const juce::AudioProcessor& plugin, juce::AudioBuffer<float>& host,
                                                 juce::AudioBuffer<float>& workBuffer)
{
    const int n = host.getNumChannels();
    const int numSamples = host.getNumSamples();
    const int k = plugin.getTotalNumInputChannels();
    const int needed = juce::jmax (k, plugin.getTotalNumOutputChannels());

    workBuffer.setSize (needed, numSamples, false, false, true);

    for (int i = 0; i < needed; ++i)
    {
        float* dest = workBuffer.getWritePointer (i);

        if (i >= k || n < 1)
        {
            juce::FloatVectorOperations::clear (dest, numSamples);
        }
        else if (k == 1 && n > 1)
        {
            const float scale = 1.0f / (float) n;
            juce::FloatVectorOperations::copyWithMultiply (dest, host.getReadPointer (0), scale, numSamples);
            for (int c = 1; c < n; ++c)
                juce::FloatVectorOperations::addWithMultiply (dest, host.getReadPointer (c), scale, numSamples);
        }
        else
        {
            juce::FloatVectorOperations::copy (dest, host.getReadPointer (juce::jmin (i, n - 1)), numSamples);
        }
    }
    return workBuffer;
}

bool SlotMixer::isFinite (float sample) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    return (bits & 0x7f800000u) != 0x7f800000u;
}

namespace
{
/** The sample, or 0 when it is NaN or infinite; branch-free so that loops vectorise. */
inline float finiteOrZero (float sample) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &sample, sizeof (bits));
    bits &= ((bits & 0x7f800000u) == 0x7f800000u) ? 0u : 0xffffffffu;
    std::memcpy (&sample, &bits, sizeof (bits));
    return sample;
}
} // namespace

namespace
{
/** Whether a sample's exponent is all ones: NaN or infinite. */
inline bool isNonFiniteBits (uint32_t bits) noexcept
{
    return (bits & 0x7f800000u) == 0x7f800000u;
}

/** Whether any sample is NaN or infinite; read-only and branch-free. It runs after every slot
    that processed in place, so it keeps one mask per lane of a fixed width: the compiler
    makes each step of the main loop a few whole vectors with no reduction between them. */
bool anyNonFinite (const float* samples, int numSamples) noexcept
{
    constexpr int lanes = 16;
    uint32_t laneFound[lanes] {};
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
        for (int i = 0; i < lanes; ++i)
        {
            uint32_t bits;
            std::memcpy (&bits, samples + s + i, sizeof (bits));
            laneFound[i] |= isNonFiniteBits (bits) ? 0xffffffffu : 0u;
        }

    uint32_t found = 0;
    for (; s < numSamples; ++s)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + s, sizeof (bits));
        found |= isNonFiniteBits (bits) ? 1u : 0u;
    }
    for (const auto lane : laneFound)
        found |= lane;
    return found != 0;
}
} // namespace

void SlotMixer::takeWet (juce::AudioBuffer<float>& host, const juce::AudioBuffer<float>& wet)
{
    const int wetChannels = wet.getNumChannels();
    if (wetChannels < 1)
        return;

    const int numSamples = host.getNumSamples();
    for (int c = 0; c < host.getNumChannels(); ++c)
    {
        float* out = host.getWritePointer (c);
        const float* in = wet.getReadPointer (juce::jmin (c, wetChannels - 1));
        // A plug-in that processed the host buffer in place rarely leaves anything to mend:
        // reading is cheaper than rewriting every sample after every slot.
        if (in == out && ! anyNonFinite (in, numSamples))
            continue;
        for (int s = 0; s < numSamples; ++s)
            out[s] = finiteOrZero (in[s]);
    }
}

namespace
{
/** Latches the waiting request; mix is the share now and becomes the target for a jump. */
void startRequestedRamp (ChainSlot& slot, float& mix) noexcept
{
    slot.rampTarget = slot.targetMix;
    const int length = (int) (slot.rampMs * 0.001 * slot.sampleRate);

    if (slot.rampMs > 0.0 && length > 0)
    {
        slot.rampStep = (slot.rampTarget - mix) / (float) length;
        slot.rampSamplesLeft = length;
    }
    else
    {
        mix = slot.rampTarget;
        slot.rampStep = 0.0f;
        slot.rampSamplesLeft = 0;
    }
}

struct MixPointers
{
    float* const* host;
    const float* const* dry;
    const float* const* wet;
    int numChannels, wetChannels;

    void mixSample (int s, float g) const noexcept
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const float w = finiteOrZero (wet[juce::jmin (c, wetChannels - 1)][s]);
            host[c][s] = (1.0f - g) * dry[c][s] + g * w;
        }
    }

    void mixRange (int from, int to, float g) const noexcept
    {
        const float dryGain = 1.0f - g;
        for (int c = 0; c < numChannels; ++c)
        {
            float* out = host[c];
            const float* d = dry[c];
            const float* w = wet[juce::jmin (c, wetChannels - 1)];
            for (int s = from; s < to; ++s)
                out[s] = dryGain * d[s] + g * finiteOrZero (w[s]);
        }
    }
};
} // namespace

void SlotMixer::stepRampAndMix (ChainSlot& slot, juce::AudioBuffer<float>& host,
                                const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet)
{
    if (wet.getNumChannels() < 1)
        return;

    const MixPointers mix { host.getArrayOfWritePointers(), dry.getArrayOfReadPointers(), wet.getArrayOfReadPointers(),
                            host.getNumChannels(), wet.getNumChannels() };
    const int numSamples = host.getNumSamples();
    // Stepped in a local and published once per block: other threads only read the share.
    float share = slot.currentMix.load();

    for (int s = 0; s < numSamples; ++s)
    {
        if (slot.rampStartRequested.load() && slot.rampStartRequested.exchange (false))
            startRequestedRamp (slot, share);

        if (slot.rampSamplesLeft > 0)
        {
            --slot.rampSamplesLeft;
            // Measured back from the target rather than summed up step by step, so that
            // rounding never carries the share past the target (or below 0) before the end.
            share = juce::jlimit (0.0f, 1.0f, slot.rampTarget - slot.rampStep * (float) slot.rampSamplesLeft);
            mix.mixSample (s, share);
            continue;
        }

        // No ramp running: requests are only made under the chain lock, which the block holds,
        // so the share stays put for the rest of the block.
        mix.mixRange (s, numSamples, share);
        break;
    }
    slot.currentMix = share;
}

void SlotMixer::foldToMono (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumChannels();
    if (n < 2)
        return;

    const int numSamples = buffer.getNumSamples();
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int s = 0; s < numSamples; ++s)
    {
        float sum = 0.0f;
        for (int c = 0; c < n; ++c)
            sum += channels[c][s];
        const float mean = sum / (float) n;
        for (int c = 0; c < n; ++c)
            channels[c][s] = mean;
    }
}
