// Scanning 50 small modules with one reused worker versus a new worker per file (target:
// reuse at least 5 times faster).
#include "plugin/discovery/VintaroCustomScanner.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numModules = 50;

// Copies the test bundle once per module, as Gain0.vst3 to Gain49.vst3, so that each scan gets a
// path of its own.
juce::StringArray installModules (const juce::File& folder)
{
    juce::StringArray paths;
    for (int i = 0; i < numModules; ++i)
    {
        const auto target = folder.getChildFile ("Gain" + juce::String (i) + ".vst3");
        TestPlugins::bundle ("VintaroTestGain").copyDirectoryTo (target);
        paths.add (target.getFullPathName());
    }
    return paths;
}

// The copies are made before the timed loop and deleted after it, so neither counts. found adds up
// over all iterations: if each module yields one type, 3 iterations over 50 modules give 150.
void scanModules (benchmark::State& state, bool newWorkerPerFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-workers", "");
    const auto paths = installModules (folder);
    juce::VST3PluginFormat format;
    int found = 0;

    for (auto _ : state)
    {
        // Made anew inside the loop, so each iteration also times the scanner's construction and
        // destruction.
        VintaroCustomScanner scanner ([] { return false; }, nullptr, nullptr, nullptr, nullptr);
        scanner.workerFile = TestPlugins::vintaroBundle().getChildFile ("Contents/x86_64-linux/VintaroScanner");
        for (const auto& path : paths)
        {
            juce::OwnedArray<juce::PluginDescription> result;
            scanner.findPluginTypesFor (format, result, path);
            found += result.size();
            // Called after each file, this makes the next one start with a new worker; without it
            // one scanner goes through all 50 paths.
            if (newWorkerPerFile)
                scanner.scanFinished();
        }
    }
    state.counters["found"] = (double) found;
    folder.deleteRecursively();
}

void BM_ScanWithReusedWorker (benchmark::State& state) { scanModules (state, false); }
void BM_ScanWithWorkerPerFile (benchmark::State& state) { scanModules (state, true); }

BENCHMARK (BM_ScanWithReusedWorker)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ScanWithWorkerPerFile)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
