// The round trip of a sandboxed unity-gain slot without Google Benchmark, so the Windows build
// (run under Wine) gives its figures too:
//   vintaro_sandbox_roundtrip [blocks]
// Prints, for 64 and 512 samples, the median and 99th percentile per block sandboxed and
// in-process, and the blocks that missed their deadline.
#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "support/TestPlugins.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
// One slot's measurement: times in microseconds and the number of missed blocks.
struct Figures
{
    double median = 0.0, p99 = 0.0;
    int missed = 0;
};

// Times each processBlock call by itself, then sorts the times and picks by index: with 20000
// blocks the median is element 10000 and the 99th percentile element 19800. blocks must be at
// least 1, or the indexing would read an empty vector; main passes 100 or more.
Figures measure (juce::AudioPluginInstance& slot, int blockSize, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<double> micros;
    micros.reserve ((size_t) blocks);
    for (int b = 0; b < blocks; ++b)
    {
        // Cleared before the clock is read, so this work is not part of the figure.
        buffer.clear();
        const auto start = juce::Time::getHighResolutionTicks();
        slot.processBlock (buffer, midi);
        micros.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6);
    }
    std::sort (micros.begin(), micros.end());
    Figures f { micros[micros.size() / 2], micros[micros.size() * 99 / 100], 0 };
    // An in-process slot is no SandboxedPluginInstance: the cast gives null and missed stays 0.
    if (auto* sandbox = dynamic_cast<SandboxedPluginInstance*> (&slot))
        f.missed = sandbox->getMissedBlocks();
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the plug-in instances and the format
    // manager that need the framework.
    juce::ScopedJuceInitialiser_GUI framework;
    // A count below 100, or a word that atoi reads as 0, becomes 100.
    const int blocks = argc > 1 ? std::max (100, std::atoi (argv[1])) : 20000;
    const auto description = TestPlugins::describe ("VintaroTestGain");
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    for (const int blockSize : { 64, 512 })
    {
        PluginLoader::Settings settings;
        settings.sampleRate = 48000.0;
        settings.blockSize = blockSize;
        auto created = SandboxedPluginInstance::create (TestPlugins::bundledWorker(), description, settings);
        juce::String error;
        auto inProcess = formats.createPluginInstance (description, 48000.0, blockSize, error);
        if (created.instance == nullptr || inProcess == nullptr)
        {
            std::printf ("no slot: %s %s\n", created.error.toRawUTF8(), error.toRawUTF8());
            return 1;
        }
        // The sandboxed slot got its rate and block size through the settings; this one must be
        // prepared before its first block.
        inProcess->prepareToPlay (48000.0, blockSize);
        const auto sandboxed = measure (*created.instance, blockSize, blocks);
        const auto here = measure (*inProcess, blockSize, blocks);
        std::printf ("%d samples: sandboxed median %.1f us, p99 %.1f us, missed %d of %d; in-process median %.1f us, p99 %.1f us\n",
                     blockSize, sandboxed.median, sandboxed.p99, sandboxed.missed, blocks, here.median, here.p99);
    }
    return 0;
}
