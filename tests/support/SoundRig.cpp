/*
 * Drives a private PulseAudio server for tests: pactl commands create null sinks, and blocking
 * pa_simple streams play into them or record their monitors. addSink() returns the name that the
 * playing and recording calls take, and keeps the module number so that the destructor can unload
 * the sink. A Tone plays from its own thread, while playClick() and recordMonitor() block their
 * caller until the sound is played or captured.
 */
#include "SoundRig.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Gives the trimmed output of a command, or an empty string when it can't start or exits with a
// code other than 0, so callers need just one test for failure.
juce::String run (const juce::StringArray& args)
{
    juce::ChildProcess process;
    if (! process.start (args, juce::ChildProcess::wantStdOut))
        return {};
    // Reading comes before waiting: a child that fills its output pipe would otherwise block and
    // never finish.
    auto out = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return process.getExitCode() == 0 ? out.trim() : juce::String();
}

/** bufferMs is the playback stream's target length: short where a sound's moment is measured,
    long where a tone must go on without gaps while the machine is busy with other tests. */
pa_simple* openStream (const juce::String& device, pa_stream_direction_t direction, int rate, int bufferMs = 20)
{
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, (uint32_t) rate, 2 };
    // Sizes are in bytes, two channels of 4-byte floats: 48000 Hz and 20 ms give 48000 * 2 * 4 *
    // 20 / 1000 = 7680. The last field asks for recording fragments of 10 ms, and (uint32_t) -1
    // leaves a value to the server.
    pa_buffer_attr attr { (uint32_t) -1, (uint32_t) (rate * 2 * 4 * bufferMs / 1000), (uint32_t) -1, (uint32_t) -1,
                          (uint32_t) (rate * 2 * 4 / 100) };
    int error = 0;
    return pa_simple_new (nullptr, "Vintaro tests", direction, device.toRawUTF8(), "test", &spec, nullptr, &attr, &error);
}
} // namespace

bool SoundRig::available()
{
    return juce::SystemStats::getEnvironmentVariable ("VINTARO_TEST_SINK", {}).isNotEmpty();
}

SoundRig::~SoundRig()
{
    for (auto it = modules.rbegin(); it != modules.rend(); ++it)
        run ({ "pactl", "unload-module", juce::String (*it) });
}

juce::String SoundRig::addSink (const juce::String& name, int rate)
{
    // The process id keeps sinks of test processes running side by side apart.
    const auto sinkName = name + "_" + juce::String ((int) getpid());
    const auto id = run ({ "pactl", "load-module", "module-null-sink", "sink_name=" + sinkName,
                           "rate=" + juce::String (rate), "channels=2",
                           "sink_properties=device.description=" + sinkName });
    if (id.isEmpty())
        return {};
    // pactl prints the index of the module it loaded, which unload-module takes later.
    modules.push_back (id.getIntValue());
    return sinkName;
}

void SoundRig::useMonitorAsDefaultSource (const juce::String& sink)
{
    // The sound server's client library reads this when a stream names no source.
    setenv ("PULSE_SOURCE", (sink + ".monitor").toRawUTF8(), 1);
}

SoundRig::Tone::Tone (const juce::String& sink, double hz, float amplitude, int rate)
{
    // The arguments are captured by value because the thread outlives the constructor call.
    thread = std::thread ([this, sink, hz, amplitude, rate] {
        auto* stream = openStream (sink, PA_STREAM_PLAYBACK, rate, 250);
        if (stream == nullptr)
            return;
        // One block is 20 ms of stereo: at 48000 Hz, 960 frames or 1920 floats.
        std::vector<float> block ((size_t) rate / 50 * 2);
        long long n = 0;
        int error = 0;
        while (running)
        {
            // n runs on across blocks, so the sine's phase has no jump where two blocks meet.
            for (size_t i = 0; i < block.size() / 2; ++i, ++n)
                block[2 * i] = block[2 * i + 1] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / rate);
            if (pa_simple_write (stream, block.data(), block.size() * sizeof (float), &error) < 0)
                break;
        }
        pa_simple_free (stream);
    });
}

SoundRig::Tone::~Tone()
{
    stop();
}

void SoundRig::Tone::stop()
{
    // The thread sees the flag after its current write returns. The joinable() test lets the
    // destructor call this again after an explicit stop().
    running = false;
    if (thread.joinable())
        thread.join();
}

double SoundRig::playClick (const juce::String& sink)
{
    auto* stream = openStream (sink, PA_STREAM_PLAYBACK, 48000);
    if (stream == nullptr)
        return -1.0;
    // 480 frames at full scale are a 10 ms burst; resize() then appends silence up to 4800 frames,
    // 100 ms in all.
    std::vector<float> burst (480 * 2, 1.0f);
    burst.resize (4800 * 2, 0.0f);
    int error = 0;
    // Taken after the stream is open, so connecting isn't counted, and before the write, which can
    // block.
    const double handedOver = juce::Time::getMillisecondCounterHiRes();
    pa_simple_write (stream, burst.data(), burst.size() * sizeof (float), &error);
    pa_simple_drain (stream, &error);
    pa_simple_free (stream);
    return handedOver;
}

std::vector<float> SoundRig::recordMonitor (const juce::String& sink, double seconds)
{
    std::vector<float> samples ((size_t) (seconds * 48000) * 2);
    auto* stream = openStream (sink + ".monitor", PA_STREAM_RECORD, 48000);
    if (stream == nullptr)
        return {};
    int error = 0;
    pa_simple_read (stream, samples.data(), samples.size() * sizeof (float), &error);
    pa_simple_free (stream);
    return samples;
}
