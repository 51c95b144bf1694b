// scanManifestMatches over 500 plug-in files (target: at most 100 ms), as the editor runs it
// on the message thread each time it opens.
#include "plugin/discovery/ScanSettings.h"
#include "plugin/discovery/Vst2PluginFormat.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_ScanManifestMatches500 (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-bench", "");
    for (int i = 0; i < 500; ++i)
        folder.getChildFile ("Plugin" + juce::String (i) + ".vst3").getChildFile ("Contents").createDirectory();

    juce::AudioPluginFormatManager formats;
    Vst2PluginFormat::addHostingFormats (formats);
    ScanSettings settings (formats);
    ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"), { folder.getFullPathName() });
    settings.loadScanPaths();
    settings.writeScanManifest();

    for (auto _ : state)
        benchmark::DoNotOptimize (settings.scanManifestMatches());

    folder.deleteRecursively();
}
BENCHMARK (BM_ScanManifestMatches500)->Unit (benchmark::kMillisecond);
} // namespace
