#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>
#include <vector>

/** Sinks of a test's own on the run's private sound server (scripts/sound-server.sh), made
    with the server's own tools and removed again: "speakers" whose monitor carries the system
    sound, and sinks whose monitor serves as a microphone. Linux only: the server's tools and
    client library are not reachable from the Windows build under Wine. */
class SoundRig
{
public:
    /** Whether the run's sound server is there (the tests skip otherwise). */
    static bool available();

    SoundRig() = default;
    ~SoundRig();

    /** A new null sink named name + "_" + the process id, at rate Hz; its name, or empty. */
    juce::String addSink (const juce::String& name, int rate);

    /** Makes the sink's monitor the source that a device without its own choice records
        from: the ALSA "default" device of this process, for example. */
    static void useMonitorAsDefaultSource (const juce::String& sink);

    /** Plays a sine into a sink on its own thread until stopped. */
    class Tone
    {
    public:
        Tone (const juce::String& sink, double hz, float amplitude, int rate = 48000);
        ~Tone();
        void stop();

    private:
        std::atomic<bool> running { true };
        std::thread thread;
    };

    /** Plays one short full-scale burst into the sink now; returns the high-resolution
        millisecond counter just before it was handed to the server. */
    static double playClick (const juce::String& sink);

    /** Records a sink's monitor for the given time: interleaved stereo floats at 48 kHz. */
    static std::vector<float> recordMonitor (const juce::String& sink, double seconds);

private:
    std::vector<int> modules;
};
