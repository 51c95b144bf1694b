// The recorder with the run's sound server: the writer thread's processor time per recorded
// second, and how long a sound played into a sink takes to land in the file.
#include "plugin/recorder/RecorderEngine.h"

#include <benchmark/benchmark.h>

#if JUCE_LINUX
 #include "support/SoundRig.h"
 #include "support/WavAnalysis.h"

 #include <cstdlib>

namespace
{
/** Nanoseconds the thread of this name has run (the kernel's scheduler statistics). */
long long threadCpuNs (const juce::String& name)
{
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            return task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
    return -1;
}

void runMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

struct RecordingRig
{
    SoundRig rig;
    juce::String speakers, mic;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-rec-bench", "");

    bool make()
    {
        speakers = rig.addSink ("bench_speakers", 48000);
        mic = rig.addSink ("bench_mic", 48000);
        if (speakers.isEmpty() || mic.isEmpty())
            return false;
        SoundRig::useMonitorAsDefaultSource (mic);
        RecorderSettings s;
        s.micDevice = RecorderEngine::listMicDevices()[0];
        s.loopbackDevice = speakers;
        s.sourcesConfigured = true;
        s.seedVersion = RecorderSettings::currentSeedVersion;
        s.recordingDirectory = folder.getFullPathName();
        return s.write (RecorderSettings::getFile());
    }

    ~RecordingRig() { folder.deleteRecursively(); }
};

void BM_RecorderWriterCpuPerRecordedSecond (benchmark::State& state)
{
    RecordingRig rig;
    if (! SoundRig::available() || ! rig.make())
    {
        state.SkipWithError ("needs the run's sound server (scripts/sound-server.sh)");
        return;
    }
    RecorderEngine engine;
    SoundRig::Tone system (rig.speakers, 440.0, 0.2f);
    SoundRig::Tone voice (rig.mic, 1000.0, 0.1f);
    double msPerSecond = 0.0;
    for (auto _ : state)
    {
        engine.startRecording();
        runMessages (500); // file open, devices running
        const auto cpuBefore = threadCpuNs ("RecorderWriter");
        const auto secondsBefore = engine.getDurationSeconds();
        runMessages (10000);
        const auto cpu = threadCpuNs ("RecorderWriter") - cpuBefore;
        const auto seconds = engine.getDurationSeconds() - secondsBefore;
        engine.stopRecording();
        runMessages (100);
        msPerSecond = cpu / 1.0e6 / seconds;
        state.SetIterationTime (seconds);
    }
    state.counters["writer_cpu_ms_per_s"] = msPerSecond;
}

void BM_RecorderLatencyFromSinkToFile (benchmark::State& state)
{
    RecordingRig rig;
    if (! SoundRig::available() || ! rig.make())
    {
        state.SkipWithError ("needs the run's sound server (scripts/sound-server.sh)");
        return;
    }
    RecorderEngine engine;
    double latencyMs = 0.0;
    for (auto _ : state)
    {
        engine.startRecording();
        const auto fileStart = juce::Time::getMillisecondCounterHiRes();
        runMessages (3000); // the sinks settle into their low-latency running
        const auto played = SoundRig::playClick (rig.speakers);
        runMessages (1000);
        engine.stopRecording();
        runMessages (100);
        const auto wav = WavContents::read (engine.getLastRecordingFile());
        const auto heard = wav.firstReaching (0, 0.5f);
        latencyMs = heard >= 0 ? heard * 1000.0 - (played - fileStart) : -1.0;
        state.SetIterationTime (latencyMs / 1000.0);
    }
    state.counters["latency_ms"] = latencyMs;
}
} // namespace

BENCHMARK (BM_RecorderWriterCpuPerRecordedSecond)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RecorderLatencyFromSinkToFile)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
#endif
