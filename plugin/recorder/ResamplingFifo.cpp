/*
 * Collects one source's sound as stereo frames and hands it out at another rate. push appends at
 * the back and trims the front to the cap; read interpolates from readPosition, then erases the
 * frames it has passed. readPosition counts frames from the front of samples, with a fraction, so
 * whatever erases frames has to move it too.
 */
#include "ResamplingFifo.h"

#include <cmath>

namespace
{
/** Room for two seconds at rates up to 192 kHz plus a large device block, so that pushes
    from an audio thread do not allocate. */
constexpr size_t reservedFrames = 2 * 192000 + 8192;
} // namespace

ResamplingFifo::ResamplingFifo()
{
    // Two floats a frame. The extra block is needed because push appends before it trims.
    samples.reserve (2 * reservedFrames);
}

void ResamplingFifo::push (const float* data, int numFrames, int numChannels, double sampleRate)
{
    if (data == nullptr || numFrames < 1 || numChannels < 1)
        return;

    const juce::ScopedLock sl (lock);
    // The latest rate applies to all frames held, including those pushed earlier at another rate.
    sourceRate = sampleRate > 0.0 ? sampleRate : defaultRate;
    const size_t first = samples.size();
    samples.resize (first + 2 * (size_t) numFrames);
    float* dest = samples.data() + first;
    for (int i = 0; i < numFrames; ++i)
    {
        const float* frame = data + (size_t) i * (size_t) numChannels;
        dest[2 * i] = frame[0];
        dest[2 * i + 1] = numChannels > 1 ? frame[1] : frame[0];
    }
    dropOldestBeyondCap();
}

void ResamplingFifo::dropOldestBeyondCap()
{
    const auto cap = (size_t) ((double) secondsHeld * sourceRate);
    const size_t held = samples.size() / 2;
    if (held <= cap)
        return;
    const size_t surplus = held - cap;
    samples.erase (samples.begin(), samples.begin() + (std::ptrdiff_t) (2 * surplus));
    // The front moved, so the position moves back by as much to stay on the same frame; if that
    // frame was dropped, reading goes on at the oldest one left.
    readPosition = std::max (0.0, readPosition - (double) surplus);
}

void ResamplingFifo::read (float* out, int numFrames, double outputRate)
{
    const juce::ScopedLock sl (lock);
    const auto available = (int64_t) (samples.size() / 2);
    // At 48000 Hz the margin is 2400 frames.
    if (! primed && (double) available < primeSeconds * sourceRate)
    {
        std::fill (out, out + 2 * numFrames, 0.0f);
        return;
    }
    primed = true;
    double pos = juce::jlimit (0.0, (double) available, readPosition);
    // Source frames per output frame: 44100 read at 48000 gives 0.91875.
    const double step = outputRate > 0.0 ? sourceRate / outputRate : 1.0;

    for (int i = 0; i < numFrames; ++i)
    {
        if (available == 0)
        {
            out[2 * i] = out[2 * i + 1] = 0.0f;
        }
        else
        {
            // Past the end both indexes rest on the last frame, so a equals b and the fraction has
            // no effect.
            const auto idx = (int64_t) std::min (pos, (double) (available - 1));
            const auto next = idx + 1 < available ? idx + 1 : idx;
            const auto frac = (float) (pos - std::floor (pos));
            for (int side = 0; side < 2; ++side)
            {
                const float a = samples[(size_t) (2 * idx + side)];
                const float b = samples[(size_t) (2 * next + side)];
                out[2 * i + side] = a + (b - a) * frac;
            }
        }
        pos += step;
    }

    if (pos > (double) available)
        primed = false; // ran dry: wait for the margin again
    const auto consumed = (int64_t) std::min ((double) available, pos);
    // Only whole frames go. 512 outputs at a step of 0.91875 from 0 reach 470.4: 470 frames are
    // erased and 0.4 stays, so the next read continues without a jump.
    samples.erase (samples.begin(), samples.begin() + (std::ptrdiff_t) (2 * consumed));
    pos -= (double) consumed;
    // After running dry nothing is left, and the overshoot must not skip frames still to come.
    if (pos > (double) (samples.size() / 2))
        pos = 0.0;
    readPosition = pos;
}

void ResamplingFifo::clear()
{
    const juce::ScopedLock sl (lock);
    samples.clear(); // keeps the capacity: pushes still allocate nothing
    readPosition = 0.0;
    primed = false;
}

int ResamplingFifo::getNumFramesHeld() const
{
    const juce::ScopedLock sl (lock);
    return (int) (samples.size() / 2);
}

double ResamplingFifo::getSourceRate() const
{
    const juce::ScopedLock sl (lock);
    return sourceRate;
}
