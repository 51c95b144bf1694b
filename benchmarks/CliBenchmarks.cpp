// vintaro-cli through the real program: how fast it renders through the 8-slot gain chain,
// and how long its scan of the fixtures takes beside the plug-in's own scan of them.
#include "plugin/discovery/ScanSettings.h"
#include "plugin/processor/VintaroAudioProcessor.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Both benchmarks below keep their files in this one fixed-name folder, so its contents outlast a
// run.
juce::File benchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vintaro-cli-bench");
    folder.createDirectory();
    return folder;
}

// Gives the wall time from launch to exit in seconds, process start-up included, or -1 when the
// program cannot be started or exits with a code other than 0.
double runSeconds (const juce::StringArray& args)
{
    juce::StringArray command { VINTARO_CLI };
    command.addArray (args);
    juce::ChildProcess process;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    if (! process.start (command))
        return -1.0;
    // The output is drained before the wait: a child whose pipe is full would block on its next
    // write and not exit.
    process.readAllProcessOutput();
    process.waitForProcessToFinish (600000);
    return process.getExitCode() == 0 ? (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 : -1.0;
}

void BM_CliRenderEightGainSlots (benchmark::State& state)
{
    const auto folder = benchFolder();
    // The chain reaches the program as a saved state file; the scope ends this processor before
    // the render is timed.
    const auto stateFile = folder.getChildFile ("eight.state");
    {
        VintaroAudioProcessor processor;
        for (int i = 0; i < 8; ++i)
            processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain"));
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        stateFile.replaceWithData (block.getData(), block.getSize());
    }
    constexpr double seconds = 60.0;
    const auto in = folder.getChildFile ("minute.wav");
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It must be destroyed at the end of this
        // scope, which completes the WAV header before the render reads the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (in.createOutputStream().release(), 48000.0, 2, 24, {}, 0));
        juce::AudioBuffer<float> buffer (2, 48000);
        // The fixed seed gives the same noise in every run, between -0.25 and 0.25.
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 48000; ++s)
                buffer.setSample (c, s, random.nextFloat() * 0.5f - 0.25f);
        // The one-second buffer is written 60 times, 2,880,000 frames per channel.
        for (int i = 0; i < (int) seconds; ++i)
            writer->writeFromAudioSampleBuffer (buffer, 0, 48000);
    }
    double elapsed = 0.0;
    for (auto _ : state)
    {
        elapsed = runSeconds ({ "render", "--state", stateFile.getFullPathName(), in.getFullPathName(),
                                folder.getChildFile ("out.wav").getFullPathName() });
        state.SetIterationTime (elapsed);
    }
    // A render of 1.5 s gives 60 / 1.5 = 40; a failed one (-1) gives 0. RatioReporter looks the
    // figure up by this name.
    state.counters["x_real_time"] = elapsed > 0.0 ? seconds / elapsed : 0.0;
}

void BM_ScanOfTheFixtures (benchmark::State& state)
{
    const auto folder = benchFolder().getChildFile ("plugins");
    folder.createDirectory();
    for (auto* name : { "VintaroTestGain", "VintaroTestMarker", "VintaroTestShell", "VintaroTestCrash" })
        TestPlugins::installCopy (name, folder, name);

    double cli = 0.0, plugin = 0.0;
    for (auto _ : state)
    {
        // A path not yet in use, so the program finds no side files of an earlier scan there.
        const auto appdata = benchFolder().getNonexistentChildFile ("appdata", "");
        cli = runSeconds ({ "--appdata", appdata.getFullPathName(), "scan", "--paths", folder.getFullPathName() });

        // The plug-in's scan starts without its earlier results too. The paths file is written
        // only after this, or it would be deleted with the rest.
        for (auto* name : { "PluginCache.xml", "ScanManifest.txt", "ScanPaths.txt" })
            ScanSettings::getFile (name).deleteFile();
        ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"), { folder.getFullPathName() });
        VintaroAudioProcessor processor;
        processor.setScannerWorkerFile (TestPlugins::bundledWorker());
        // Read before the scan starts, so that even a scan that ends at once shows as a change.
        const int before = processor.getScanFinishedCount();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        processor.startPluginScan();
        // The message loop runs in 10 ms turns, so the measured time can exceed the scan's by
        // about one turn.
        while (processor.getScanFinishedCount() == before)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        plugin = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        // The benchmark's own time is the plug-in's scan alone; the program's appears only as a
        // counter.
        state.SetIterationTime (plugin);
    }
    state.counters["cli_s"] = cli;
    state.counters["plugin_s"] = plugin;
}
} // namespace

// Manual time, because the work happens in a child process, which this process's CPU time leaves
// out.
BENCHMARK (BM_CliRenderEightGainSlots)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ScanOfTheFixtures)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
