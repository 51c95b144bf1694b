// The recorder with the run's sound server: the writer thread's processor time per recorded
// second, how long a sound played into a sink takes to land in the file, and how long after
// the record button's click the first sound of a source is in the file, quiet and with
// processors kept busy.
#include "plugin/recorder/RecorderEngine.h"

#include <benchmark/benchmark.h>

#if JUCE_LINUX
 #include "support/SoundRig.h"
 #include "support/WavAnalysis.h"

 #include <atomic>
 #include <chrono>
 #include <cstdlib>
 #include <thread>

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

    bool make (bool withMic = true, bool withSystem = true)
    {
        speakers = rig.addSink ("bench_speakers", 48000);
        mic = rig.addSink ("bench_mic", 48000);
        if (speakers.isEmpty() || mic.isEmpty())
            return false;
        SoundRig::useMonitorAsDefaultSource (mic);
        RecorderSettings s;
        s.micDevice = withMic ? RecorderEngine::listMicDevices()[0] : juce::String();
        s.loopbackDevice = withSystem ? speakers : juce::String();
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
/** Threads that spin while it lives, as a build keeps processors busy. */
class BusyLoops
{
public:
    explicit BusyLoops (int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([this] {
                volatile unsigned long spin = 0;
                while (running.load (std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }

    ~BusyLoops()
    {
        running = false;
        for (auto& t : threads)
            t.join();
    }

private:
    std::atomic<bool> running { true };
    std::vector<std::thread> threads;
};

/** The record button's click is a call of startRecording on the message thread; the recording
    is stopped 4 s after it. Arguments: the one source recorded (0 the microphone, 1 the system
    sound), the number of spinning threads, and whether the source's sink is made anew for each
    recording (1: its first sound comes late, as from a source that was asleep) or has settled
    (0). Figures, mean over the iterations:
    - open_ms: the click's own length (what startRecording holds the message thread for);
    - writer_ms: click to the file's being open;
    - uncovered_ms: of the time from click to stop, what the file lacks;
    - first_sample_ms: click to the source's first sound in the file, placed on the wall clock by
      the file's end (the stop), and its worst case. */
void BM_RecorderClickToFirstSample (benchmark::State& state)
{
    const bool mic = state.range (0) == 0, fresh = state.range (2) != 0;
    constexpr double lengthMs = 4000.0;
    struct Setup
    {
        RecordingRig rig;
        std::unique_ptr<RecorderEngine> engine;
        std::unique_ptr<SoundRig::Tone> tone;
    };
    std::unique_ptr<Setup> setup;
    const auto makeSetup = [&] {
        setup.reset(); // its sinks go before the new ones of the same names come
        setup = std::make_unique<Setup>();
        if (! setup->rig.make (mic, ! mic))
            return false;
        setup->engine = std::make_unique<RecorderEngine>();
        setup->tone = std::make_unique<SoundRig::Tone> (mic ? setup->rig.mic : setup->rig.speakers, 1000.0, 0.3f);
        return true;
    };
    if (! SoundRig::available() || ! makeSetup())
    {
        state.SkipWithError ("needs the run's sound server (scripts/sound-server.sh)");
        return;
    }
    if (! fresh)
        runMessages (3000); // the sink settles into its low-latency running
    BusyLoops load ((int) state.range (1));

    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    double openMs = 0.0, writerMs = 0.0, uncoveredMs = 0.0, firstMs = 0.0, worstMs = 0.0;
    int runs = 0;
    for (auto _ : state)
    {
        if (fresh && runs > 0 && ! makeSetup())
        {
            state.SkipWithError ("the sinks could not be made again");
            return;
        }
        auto& engine = *setup->engine;
        const auto click = now();
        // Watched from a thread of its own: the click may hold the message thread.
        std::atomic<double> writing { 0.0 };
        std::thread watcher ([&] {
            while (! engine.isWriting() && now() - click < 5000.0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            writing = now();
        });
        engine.startRecording();
        const auto returned = now();
        watcher.join();
        runMessages ((int) std::max (0.0, click + lengthMs - now()));
        const auto stop = now();
        engine.stopRecording();
        while (engine.isWriting() && now() - stop < 5000.0)
            runMessages (1);

        const auto wav = WavContents::read (engine.getLastRecordingFile());
        const auto fileMs = wav.seconds() * 1000.0;
        const auto heard = wav.firstReaching (0, 0.1f);
        const auto first = heard >= 0 ? (stop - fileMs) + heard * 1000.0 - click : lengthMs;
        openMs += returned - click;
        writerMs += writing.load() - click;
        uncoveredMs += (stop - click) - fileMs;
        firstMs += first;
        worstMs = std::max (worstMs, first);
        ++runs;
        state.SetIterationTime (first / 1000.0);
        runMessages (300);
    }
    state.counters["open_ms"] = openMs / runs;
    state.counters["writer_ms"] = writerMs / runs;
    state.counters["uncovered_ms"] = uncoveredMs / runs;
    state.counters["first_sample_ms"] = firstMs / runs;
    state.counters["first_sample_worst_ms"] = worstMs;
}
} // namespace

BENCHMARK (BM_RecorderClickToFirstSample)->ArgNames ({ "source", "busy", "fresh" })->ArgsProduct ({ { 0, 1 }, { 0, 1, 2 }, { 0, 1 } })
    ->Iterations (4)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RecorderWriterCpuPerRecordedSecond)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RecorderLatencyFromSinkToFile)->Iterations (3)->UseManualTime()->Unit (benchmark::kMillisecond);
#endif
