// The chain's overhead: 8 gain slots through processBlock versus the same 8 plug-in instances
// called directly in series, at 64 and 512 samples; what 8 fully faded-out slots cost; and what
// aligning 8 latent slots' dry paths costs; what timing one slot for the rack's figures costs.
// Prints the ratios at the end (target: at most 1.10 at 64 samples), those of
// Vst3InterfaceBenchmarks.cpp too.
#include "plugin/processor/CycleClock.h"
#include "plugin/processor/VintaroAudioProcessor.h"
#include "BlockLoop.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
constexpr int numSlots = 8;
constexpr double sampleRate = 48000.0;

/** What a host hands every plug-in it runs: tempo and position. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (0);
        info.setIsPlaying (true);
        return info;
    }
};

std::unique_ptr<VintaroAudioProcessor> makeChain (int blockSize, bool fadedOut)
{
    auto processor = std::make_unique<VintaroAudioProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);
    const auto gain = TestPlugins::describe ("VintaroTestGain");
    for (int i = 0; i < numSlots; ++i)
    {
        processor->addPluginToChain (gain);
        if (fadedOut)
        {
            processor->setSlotFadeOutMs (i, 0.0);
            processor->setSlotFadeEnabled (i, true);
        }
    }
    return processor;
}

void BM_Chain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto processor = makeChain (blockSize, false);
    runBlocks (state, *processor, blockSize);
}

/** The same chain while an open editor has every slot timed for the rack's figures. */
void BM_TimedChain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto processor = makeChain (blockSize, false);
    processor->setMeasuringLoad (true);
    runBlocks (state, *processor, blockSize);
}

void BM_DirectSeries (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    juce::String error;
    // Hosted directly as a host runs them, with its play head: the chain passes the host's on.
    HostPlayHead playHead;
    for (int i = 0; i < numSlots; ++i)
    {
        instances.push_back (formats.createPluginInstance (TestPlugins::describe ("VintaroTestGain"), sampleRate, blockSize, error));
        instances.back()->setPlayHead (&playHead);
        instances.back()->prepareToPlay (sampleRate, blockSize);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        fillSignal (buffer);
        for (auto& instance : instances)
            instance->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void BM_FadedOutChain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto processor = makeChain (blockSize, true);
    runBlocks (state, *processor, blockSize);
}

/** What aligning the dry paths costs: 8 slots of the latency fixture (100 samples each), with
    the alignment off (today's path) and on, fully wet (the line only takes the input) and
    faded out (each skipped slot delays its input). */
void BM_LatentChain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const bool align = state.range (1) != 0, fadedOut = state.range (2) != 0;
    VintaroAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setAlignLatency (align);
    for (int i = 0; i < numSlots; ++i)
    {
        processor.addPluginToChain (TestPlugins::describe ("VintaroTestLatency"));
        if (fadedOut)
        {
            processor.setSlotFadeOutMs (i, 0.0);
            processor.setSlotFadeEnabled (i, true);
        }
    }
    processor.updateLatency();
    runBlocks (state, processor, blockSize);
}

void BM_EmptyChain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    VintaroAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    runBlocks (state, processor, blockSize);
}

/** What the rack's figures cost each slot in each block: one clock read and the meter's
    counters (the figures are worked out on the message thread). */
void BM_SlotTiming (benchmark::State& state)
{
    SlotLoadMeter meter;
    auto last = CycleClock::now();
    for (auto _ : state)
    {
        const auto tick = CycleClock::now();
        meter.addBlock (tick > last ? tick - last : 0, 64);
        last = tick;
    }
    benchmark::DoNotOptimize (meter.update (sampleRate, CycleClock::secondsPerTick()));
}

BENCHMARK (BM_Chain)->Arg (64)->Arg (512);
BENCHMARK (BM_TimedChain)->Arg (64)->Arg (512);
BENCHMARK (BM_DirectSeries)->Arg (64)->Arg (512);
BENCHMARK (BM_FadedOutChain)->Arg (64)->Arg (512);
BENCHMARK (BM_EmptyChain)->Arg (64)->Arg (512);
BENCHMARK (BM_SlotTiming);
BENCHMARK (BM_LatentChain)->ArgNames ({ "block", "align", "fadedOut" })->ArgsProduct ({ { 64, 512 }, { 0, 1 }, { 0, 1 } });

/** Keeps each benchmark's real and CPU time per iteration so that the ratios can be printed
    at the end; with --benchmark_repetitions, those of the fastest repetition: the machine is
    shared, and other work only ever adds time. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> realNs, cpuNs, idlePercent, counters;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.run_type != Run::RT_Iteration)
                continue;
            keepLowest (realNs, run.benchmark_name(), run.GetAdjustedRealTime());
            keepLowest (cpuNs, run.benchmark_name(), run.GetAdjustedCPUTime());
            if (auto counter = run.counters.find ("core_percent"); counter != run.counters.end())
                keepLowest (idlePercent, run.benchmark_name(), counter->second.value);
            for (const auto& [name, counter] : run.counters)
                counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns (runs);
    }

    /** An audio-block ratio, by CPU time (other processes taking the core away add only real
        time) with the real-time ratio beside it. */
    void printBlockRatio (const char* label, const std::string& a, const std::string& b)
    {
        if (cpuNs.count (a) && cpuNs.count (b))
            std::printf ("%s: %.3f (real time: %.3f)\n", label, cpuNs[a] / cpuNs[b], realNs[a] / realNs[b]);
    }

private:
    static void keepLowest (std::map<std::string, double>& times, const std::string& name, double time)
    {
        auto [entry, added] = times.emplace (name, time);
        if (! added)
            entry->second = std::min (entry->second, time);
    }
};
} // namespace

int main (int argc, char** argv)
{
    // Side files go to a throw-away home, never the user's own application-data folder.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-bench-home", "");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    // Sound clients use the run's own sound server or none; they never start one.
    home.getChildFile (".config/pulse/client.conf").create();
    home.getChildFile (".config/pulse/client.conf").replaceWithText ("autospawn = no\n");

    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    for (const std::string n : { "64", "512" })
    {
        const auto at = [&n] (const char* what) { return std::string (what) + " at " + n + " samples"; };
        reporter.printBlockRatio (at ("chain / direct series").c_str(), "BM_Chain/" + n, "BM_DirectSeries/" + n);
        reporter.printBlockRatio (at ("chain timed for the rack / direct series").c_str(), "BM_TimedChain/" + n, "BM_DirectSeries/" + n);
        reporter.printBlockRatio (at ("8 faded-out slots / empty chain").c_str(), "BM_FadedOutChain/" + n, "BM_EmptyChain/" + n);
        reporter.printBlockRatio (at ("VST3: empty Vintaro / pass-through").c_str(), "BM_HostedVintaroEmpty/" + n, "BM_HostedPassThrough/" + n);
        reporter.printBlockRatio (at ("VST3: Vintaro with 8 gain slots / direct series").c_str(), "BM_HostedVintaroChain/" + n, "BM_DirectSeries/" + n);
        reporter.printBlockRatio (at ("VST3: 32 parameters automated every block / none").c_str(), "BM_HostedVintaroChainAutomated/" + n,
                                  "BM_HostedVintaroChain/" + n);
        reporter.printBlockRatio (at ("VST3: the same, 16 macro targets moving / none").c_str(), "BM_HostedVintaroMacrosMoving/" + n,
                                  "BM_HostedVintaroChain/" + n);
    }
    if (reporter.idlePercent.count ("BM_IdleEditorFourSlots/iterations:1") && reporter.idlePercent.count ("BM_IdleProcessorFourSlots/iterations:1"))
        std::printf ("idle editor with 4 slots: %.2f %% of one core (process %.2f %%, without the editor %.2f %%)\n",
                     reporter.idlePercent["BM_IdleEditorFourSlots/iterations:1"] - reporter.idlePercent["BM_IdleProcessorFourSlots/iterations:1"],
                     reporter.idlePercent["BM_IdleEditorFourSlots/iterations:1"], reporter.idlePercent["BM_IdleProcessorFourSlots/iterations:1"]);
    if (reporter.counters.count ("x_real_time"))
        std::printf ("vintaro-cli render, 8 gain slots: %.0f x real time\n", reporter.counters["x_real_time"]);
    if (reporter.counters.count ("cli_s") && reporter.counters.count ("plugin_s"))
        std::printf ("scan of the fixtures: vintaro-cli %.2f s, the plug-in %.2f s\n", reporter.counters["cli_s"], reporter.counters["plugin_s"]);
    if (reporter.counters.count ("writer_cpu_ms_per_s"))
        std::printf ("recorder writer thread: %.2f ms of processor time per recorded second\n", reporter.counters["writer_cpu_ms_per_s"]);
    if (reporter.counters.count ("window_idle_percent"))
        std::printf ("floating window idle, %.0f ramp buttons: %.2f %% of one core\n", reporter.counters["buttons"],
                     reporter.counters["window_idle_percent"]);
    if (reporter.counters.count ("window_recording_percent"))
        std::printf ("floating window while recording, waveform in view: %.2f %% of one core\n", reporter.counters["window_recording_percent"]);
    if (reporter.counters.count ("latency_ms"))
        std::printf ("recorder latency, sink to file: %.1f ms\n", reporter.counters["latency_ms"]);
    // Workers are other processes, whose time only the real time includes.
    auto& t = reporter.realNs;
    if (t.count ("BM_ScanWithReusedWorker/iterations:3") && t.count ("BM_ScanWithWorkerPerFile/iterations:3"))
        std::printf ("worker per file / reused worker over 50 modules: %.1f\n",
                     t["BM_ScanWithWorkerPerFile/iterations:3"] / t["BM_ScanWithReusedWorker/iterations:3"]);
    benchmark::Shutdown();
    home.deleteRecursively();
    return 0;
}
