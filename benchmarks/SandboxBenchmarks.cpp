// What running a slot in a sandbox process costs: the round trip per block of a unity-gain
// slot at 64 and 512 samples (median and 99th percentile), the same slot in-process, and the
// blocks that miss their deadline while every core is kept busy.
#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
constexpr double rate = 48000.0;

PluginLoader::Settings settingsFor (int blockSize)
{
    PluginLoader::Settings settings;
    settings.sampleRate = rate;
    settings.blockSize = blockSize;
    return settings;
}

std::unique_ptr<juce::AudioPluginInstance> makeSlot (bool sandboxed, int blockSize)
{
    const auto description = TestPlugins::describe ("VintaroTestGain");
    if (sandboxed)
        return std::move (SandboxedPluginInstance::create (TestPlugins::bundledWorker(), description, settingsFor (blockSize)).instance);
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (description, rate, blockSize, error);
    if (instance != nullptr)
        instance->prepareToPlay (rate, blockSize);
    return instance;
}

/** Blocks back to back, or (paced) with a pause between them as a host's audio callback has:
    then the sandbox has gone to sleep when the next block comes, and its wake-up is part of
    every round trip, as it is in a real host. */
void runBlocks (benchmark::State& state, bool sandboxed, bool paced = false)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const int blockSize = (int) state.range (0);
    auto slot = makeSlot (sandboxed, blockSize);
    if (slot == nullptr)
    {
        state.SkipWithError ("no slot");
        return;
    }
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> micros;
    micros.reserve (200000);
    for (auto _ : state)
    {
        if (paced)
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        const auto start = juce::Time::getHighResolutionTicks();
        slot->processBlock (buffer, midi);
        micros.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6);
    }
    std::sort (micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    if (auto* sandbox = dynamic_cast<SandboxedPluginInstance*> (slot.get()))
        state.counters["missed"] = sandbox->getMissedBlocks();
}

void BM_SandboxedSlotRoundTrip (benchmark::State& state) { runBlocks (state, true); }
void BM_InProcessSlot (benchmark::State& state) { runBlocks (state, false); }
void BM_SandboxedSlotPacedRoundTrip (benchmark::State& state) { runBlocks (state, true, true); }

/** 10,000 blocks of 256 samples, each waited for as a real-time host would, while a busy
    thread per core competes for the processor. */
void BM_SandboxedSlotMissesUnderLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    constexpr int blockSize = 256;
    auto slot = makeSlot (true, blockSize);
    auto* sandbox = dynamic_cast<SandboxedPluginInstance*> (slot.get());
    if (sandbox == nullptr)
    {
        state.SkipWithError ("no sandbox");
        return;
    }
    std::atomic<bool> busy { true };
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max (1u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back ([&busy] { volatile double x = 1.0; while (busy.load (std::memory_order_relaxed)) x = x * 1.0000001; });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        const int before = sandbox->getMissedBlocks();
        for (int b = 0; b < 10000; ++b)
            slot->processBlock (buffer, midi);
        state.counters["misses_per_10k"] = sandbox->getMissedBlocks() - before;
    }
    busy = false;
    for (auto& t : load)
        t.join();
}
} // namespace

BENCHMARK (BM_SandboxedSlotRoundTrip)->Arg (64)->Arg (512)->MinTime (2.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SandboxedSlotPacedRoundTrip)->Arg (64)->Arg (512)->MinTime (2.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_InProcessSlot)->Arg (64)->Arg (512)->MinTime (2.0)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SandboxedSlotMissesUnderLoad)->Iterations (1)->Unit (benchmark::kMillisecond);
