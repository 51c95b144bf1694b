// What the open editor costs while nobody touches it: four slots, no scan, the glow animation
// running. Measured as the process's CPU time over a few seconds of the real timers, on a
// real window (needs a display: run under xvfb-run with a window manager).
#include "plugin/editor/VintaroAudioProcessorEditor.h"
#include "plugin/processor/VintaroAudioProcessor.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
double processCpuSeconds() { return (double) std::clock() / CLOCKS_PER_SEC; }

void BM_IdleEditorFourSlots (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display");
        return;
    }
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    for (int i = 0; i < 4; ++i)
        processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain"));

    auto editor = std::make_unique<VintaroAudioProcessorEditor> (processor);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // first paints, fonts

    for (auto _ : state)
    {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (4000);
        const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        state.counters["core_percent"] = 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
    }
    editor.reset();
}
} // namespace

BENCHMARK (BM_IdleEditorFourSlots)->Iterations (1)->Unit (benchmark::kMillisecond);
