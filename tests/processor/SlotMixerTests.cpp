#include "plugin/processor/SlotMixer.h"

#include <gtest/gtest.h>

#include <limits>

TEST (SlotMixer, APluginsNonFiniteSampleProcessedInPlaceBecomesSilenceWhereverItFalls)
{
    // The scan runs in whole lanes and then sample by sample: the first and last sample of
    // a lane, of the lanes and of the tail, on either channel.
    struct Case { int numSamples, channel, sample; float bad; };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const auto& c : { Case { 64, 0, 0, nan }, Case { 64, 1, 15, inf }, Case { 64, 0, 16, -inf },
                           Case { 64, 1, 63, nan }, Case { 70, 0, 63, inf }, Case { 70, 1, 64, nan },
                           Case { 70, 0, 69, -inf }, Case { 5, 1, 4, nan }, Case { 1, 0, 0, inf } })
    {
        SCOPED_TRACE (testing::Message() << c.numSamples << " samples, channel " << c.channel << ", sample " << c.sample);
        juce::AudioBuffer<float> buffer (2, c.numSamples);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < c.numSamples; ++s)
                buffer.setSample (ch, s, 0.25f + 0.001f * (float) s);
        buffer.setSample (c.channel, c.sample, c.bad);

        SlotMixer::takeWet (buffer, buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < c.numSamples; ++s)
                ASSERT_EQ (buffer.getSample (ch, s), ch == c.channel && s == c.sample ? 0.0f : 0.25f + 0.001f * (float) s)
                    << "channel " << ch << ", sample " << s;
    }
}
