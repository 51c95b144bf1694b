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

/** The process's share of one core while its message loop runs for a few seconds. */
void measureIdle (benchmark::State& state)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000); // first paints, fonts
    for (auto _ : state)
    {
        const double cpuBefore = processCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (6000);
        const double wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        state.counters["core_percent"] = 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
    }
}

/** What the editor is weighed against: the same processor without it (its own timer, the
    message loop, the hosted plug-ins). */
void BM_IdleProcessorFourSlots (benchmark::State& state)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    for (int i = 0; i < 4; ++i)
        processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain"));
    measureIdle (state);
}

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
    measureIdle (state);
    editor.reset();
}
} // namespace

BENCHMARK (BM_IdleProcessorFourSlots)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleEditorFourSlots)->Iterations (1)->Unit (benchmark::kMillisecond);
