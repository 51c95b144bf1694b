// What the floating window costs at its 60 Hz timer: idle with eight ramp buttons, and while a
// recording runs with the waveform in view. Each is weighed against the recorder alone in the
// same state. Process CPU time over a few seconds of the real timers, on a real window (needs a
// display with a window manager; the recording needs the run's sound server).
#include "plugin/floating/FloatingRecorderWindow.h"
#include "plugin/recorder/RecorderEngine.h"
#include "plugin/triggers/RampChannel.h"

#include <benchmark/benchmark.h>

#include <ctime>

#if JUCE_LINUX
 #include "support/SoundRig.h"
#endif

namespace
{
double processCpuSeconds() { return (double) std::clock() / CLOCKS_PER_SEC; }

double corePercentOver (int milliseconds)
{
    const double cpuBefore = processCpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    return 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
}

/** Eight armed ramps of one instance, as a processor publishes them. */
struct EightRamps
{
    RampChannel channel;
    int slot = 0;
    EightRamps()
    {
        channel.open();
        slot = channel.acquireSlot();
        for (int i = 0; i < 8; ++i)
            channel.publishEntry (slot, i, 1000001, i + 1, 0.0f);
        channel.publishEntryCount (slot, 8);
    }
    ~EightRamps() { channel.releaseSlot(); }
};

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

/** Runs the loop for a few seconds, keeping the ramps' owner alive, and gives the share. */
double measure (EightRamps& ramps)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    double total = 0.0;
    for (int i = 0; i < 6; ++i)
    {
        ramps.channel.heartbeat (ramps.slot);
        total += corePercentOver (1000);
    }
    return total / 6.0;
}

void BM_FloatingWindowIdleEightRamps (benchmark::State& state)
{
    if (! hasDisplay())
    {
        state.SkipWithError ("needs a display");
        return;
    }
    EightRamps ramps;
    RecorderEngine engine;
    for (auto _ : state)
    {
        const double without = measure (ramps);
        auto window = std::make_unique<FloatingRecorderWindow> (engine);
        window->placeInitially();
        window->setVisible (true);
        const double with = measure (ramps);
        state.counters["window_idle_percent"] = with - without;
        state.counters["buttons"] = window->ramps().size();
    }
}

#if JUCE_LINUX
void BM_FloatingWindowRecordingWithWaveform (benchmark::State& state)
{
    if (! hasDisplay() || ! SoundRig::available())
    {
        state.SkipWithError ("needs a display and the run's sound server");
        return;
    }
    SoundRig rig;
    const auto speakers = rig.addSink ("bench_window", 48000);
    RecorderSettings settings;
    settings.loopbackDevice = speakers;
    settings.sourcesConfigured = true;
    settings.seedVersion = RecorderSettings::currentSeedVersion;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-window-bench", "");
    settings.recordingDirectory = folder.getFullPathName();
    settings.write (RecorderSettings::getFile());
    EightRamps ramps;
    RecorderEngine engine;
    SoundRig::Tone tone (speakers, 440.0, 0.3f);
    for (auto _ : state)
    {
        engine.startRecording();
        const double without = measure (ramps);
        auto window = std::make_unique<FloatingRecorderWindow> (engine);
        window->placeInitially();
        window->setVisible (true);
        window->collapseButton().triggerClick(); // expanded: the waveform in view
        const double with = measure (ramps);
        engine.stopRecording();
        state.counters["window_recording_percent"] = with - without;
    }
    folder.deleteRecursively();
}
BENCHMARK (BM_FloatingWindowRecordingWithWaveform)->Iterations (1)->Unit (benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK (BM_FloatingWindowIdleEightRamps)->Iterations (1)->Unit (benchmark::kMillisecond);
