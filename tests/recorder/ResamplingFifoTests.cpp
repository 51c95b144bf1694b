// A recorder source's FIFO: channel handling, conversion to the file's rate, what it gives
// when it runs dry, and its two-second bound.
#include "plugin/recorder/ResamplingFifo.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const int primeFrames = (int) (ResamplingFifo::primeSeconds * 48000.0);

std::vector<float> readFrames (ResamplingFifo& fifo, int frames)
{
    std::vector<float> out ((size_t) frames * 2, -9.0f);
    fifo.read (out.data(), frames, 48000.0);
    return out;
}
} // namespace

TEST (ResamplingFifo, OneChannelFeedsBothSidesAndOfManyOnlyTheFirstTwoCount)
{
    ResamplingFifo mono;
    std::vector<float> ramp (primeFrames);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 10000.0f;
    mono.push (ramp.data(), primeFrames, 1, 48000.0);
    EXPECT_EQ (readFrames (mono, 3), (std::vector<float> { 0.0f, 0.0f, 0.0001f, 0.0001f, 0.0002f, 0.0002f }));

    ResamplingFifo six;
    std::vector<float> frames ((size_t) primeFrames * 6);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = (float) (i + 1);
    six.push (frames.data(), primeFrames, 6, 48000.0);
    EXPECT_EQ (readFrames (six, 2), (std::vector<float> { 1, 2, 7, 8 }));

    ResamplingFifo none;
    none.push (nullptr, 4, 2, 48000.0);
    none.push (frames.data(), 0, 2, 48000.0);
    none.push (frames.data(), 2, 0, 48000.0);
    EXPECT_EQ (none.getNumFramesHeld(), 0);
}

TEST (ResamplingFifo, A44100HzSourceIsReadAt48000HzByLinearInterpolation)
{
    ResamplingFifo fifo;
    // One second of a 1 kHz sine at 44.1 kHz.
    std::vector<float> in (44100 * 2);
    for (int i = 0; i < 44100; ++i)
        in[(size_t) (2 * i)] = in[(size_t) (2 * i + 1)] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0);
    fifo.push (in.data(), 44100, 2, 44100.0);
    EXPECT_EQ (fifo.getSourceRate(), 44100.0);

    // 44100 frames held give 48000 frames out; the interpolated points lie between their
    // neighbours and the tone keeps its pitch.
    auto out = readFrames (fifo, 47990);
    std::vector<float> left (47990);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = out[2 * i];
    EXPECT_NEAR (out[2 * 1], in[0] + (in[2] - in[0]) * (44100.0f / 48000.0f), 1e-6f);
    EXPECT_NEAR (toneAmplitude (left.data(), 48000 / 2, 48000.0, 1000.0), 0.5f, 0.01f);
    EXPECT_LT (toneAmplitude (left.data(), 48000 / 2, 48000.0, 1088.0), 0.05f); // not 1000 × 48000 / 44100
    EXPECT_LE (fifo.getNumFramesHeld(), 10);
}

TEST (ResamplingFifo, ReadingWaitsForAMarginAndARunDryFifoRepeatsItsLastFrame)
{
    ResamplingFifo fifo;
    for (float v : readFrames (fifo, 512))
        EXPECT_EQ (v, 0.0f);

    // Less than the margin: silence, and nothing is taken.
    std::vector<float> frames ((size_t) primeFrames * 2, 0.1f);
    frames[frames.size() - 2] = 0.2f;
    frames[frames.size() - 1] = -0.2f;
    fifo.push (frames.data(), primeFrames - 1, 2, 48000.0);
    EXPECT_EQ (readFrames (fifo, 4), std::vector<float> (8, 0.0f));
    EXPECT_EQ (fifo.getNumFramesHeld(), primeFrames - 1);

    fifo.push (frames.data() + 2 * (primeFrames - 1), 1, 2, 48000.0);
    const auto out = readFrames (fifo, primeFrames + 2);
    EXPECT_EQ (out[0], 0.1f);
    EXPECT_EQ (std::vector<float> (out.end() - 6, out.end()), (std::vector<float> { 0.2f, -0.2f, 0.2f, -0.2f, 0.2f, -0.2f }));
    EXPECT_EQ (fifo.getNumFramesHeld(), 0);

    // Dry: the next frames wait for the margin again.
    fifo.push (frames.data(), 1, 2, 48000.0);
    EXPECT_EQ (readFrames (fifo, 1), (std::vector<float> { 0.0f, 0.0f }));
}

TEST (ResamplingFifo, HoldsTwoSecondsAndDropsTheOldest)
{
    ResamplingFifo fifo;
    std::vector<float> block (1000 * 2);
    for (int second = 0; second < 3; ++second)
        for (int b = 0; b < 48; ++b)
        {
            std::fill (block.begin(), block.end(), (float) (second * 48 + b));
            fifo.push (block.data(), 1000, 2, 48000.0);
        }
    EXPECT_EQ (fifo.getNumFramesHeld(), 96000);
    // The oldest frame left is from the start of the second second.
    EXPECT_EQ (readFrames (fifo, 1)[0], 48.0f);
}
