#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Stereo frames of one recorder source at the rate its device runs, read back at the file's
    rate by linear interpolation. Holds at most two seconds: a reader that falls behind loses
    the oldest frames.

    Sources deliver in bursts (a device period at a time) while the reader keeps to the clock,
    so reading starts only once primeSeconds are held: without that margin the FIFO would run
    dry every few blocks and each time splice a held frame into the sound. Until then it gives
    silence; a FIFO that runs dry all the same repeats its last frame for the rest of that read
    and waits for the margin again.

    push: the source's device or capture thread. read: the recorder's writer thread. The lock
    guards everything and is held for one push or one read only. */
class ResamplingFifo
{
public:
    static constexpr double defaultRate = 48000.0;
    static constexpr int secondsHeld = 2;
    static constexpr double primeSeconds = 0.05;

    ResamplingFifo();

    /** Appends numFrames frames of numChannels interleaved samples: one channel is taken
        for both sides, of more only the first two. Nothing happens without data. */
    void push (const float* data, int numFrames, int numChannels, double sampleRate);

    /** Writes exactly numFrames interleaved stereo frames at outputRate into out. */
    void read (float* out, int numFrames, double outputRate);

    /** Drops every frame held; the next reads wait for the margin again. */
    void clear();

    int getNumFramesHeld() const;
    double getSourceRate() const;

private:
    mutable juce::CriticalSection lock;
    std::vector<float> samples; // interleaved left, right
    double sourceRate = defaultRate;
    double readPosition = 0.0;
    bool primed = false;

    void dropOldestBeyondCap();
};
