// What Vintaro costs through its VST3 interface, loaded from the built bundle as a host loads
// it, at 64 and 512 samples: with an empty chain next to a pass-through plug-in built the same
// way (target: at most 1.2 times its time), and with 8 gain slots next to the same 8 plug-ins
// hosted directly, BM_DirectSeries (targets: 1.1 at 64 samples, 1.08 at 512). The ratios are
// printed at the end; on a busy machine run with --benchmark_repetitions (and
// --benchmark_enable_random_interleaving, so that both sides of a ratio see the same load).
// Instruction counts (callgrind) do not depend on the load. At 64 samples the host's one VST3
// hop into Vintaro alone, what the pass-through costs, is two thirds of what the chain's target
// leaves beside its 8 plug-ins.
#include "plugin/processor/VintaroAudioProcessor.h"
#include "BlockLoop.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numSlots = 8;

std::unique_ptr<juce::AudioPluginInstance> hostBundle (const juce::File& bundle, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.size() != 1)
        return nullptr;

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (instance != nullptr)
        instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

/** Each slot's gain parameter: ×1.1, so that the output shows that all 8 slots run. */
constexpr float slotGainParameter = 0.55f;

/** Whether every slot of the hosted chain processes: 0.1 must come out as 0.1 × 1.1^8. */
bool allSlotsProcess (juce::AudioPluginInstance& vintaro, int blockSize)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f, blockSize);
        vintaro.processBlock (buffer, midi);
    }
    return std::abs (buffer.getSample (0, blockSize - 1) - 0.1f * std::pow (2.0f * slotGainParameter, (float) numSlots)) < 1.0e-4f;
}

/** The hosted Vintaro with 8 gain slots, restored from a chain made in-process. With
    macroTargets, each slot's gain is a target of two macros (i + 1 and i + 9), so every macro
    moves one plug-in parameter. */
std::unique_ptr<juce::AudioPluginInstance> hostVintaroWithGainChain (int blockSize, bool macroTargets = false)
{
    juce::MemoryBlock chainState;
    {
        VintaroAudioProcessor maker;
        for (int i = 0; i < numSlots; ++i)
        {
            maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain"));
            if (auto* gain = maker.getSlotInstance (i))
                gain->getParameters()[0]->setValueNotifyingHost (slotGainParameter);
            if (macroTargets)
                for (const int macro : { i + 1, i + 9 })
                    maker.getMacroMappings().add (maker.getSlotUid (i), macro, "0");
        }
        // The framework hands the values to the plug-ins from the message loop.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        maker.getStateInformation (chainState);
    }

    auto vintaro = hostBundle (TestPlugins::vintaroBundle(), blockSize);
    if (vintaro != nullptr)
    {
        const auto wrapped = TestPlugins::wrapForHost (chainState);
        vintaro->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
        vintaro->prepareToPlay (sampleRate, blockSize);
    }
    return vintaro;
}

void BM_HostedVintaroEmpty (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto vintaro = hostBundle (TestPlugins::vintaroBundle(), blockSize);
    if (vintaro == nullptr)
        return state.SkipWithError ("the Vintaro bundle did not load");
    runBlocks (state, *vintaro, blockSize);
}

void BM_HostedPassThrough (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto passThrough = hostBundle (juce::File (VINTARO_PASSTHROUGH_BUNDLE), blockSize);
    if (passThrough == nullptr)
        return state.SkipWithError ("the pass-through bundle did not load");
    runBlocks (state, *passThrough, blockSize);
}

void BM_HostedVintaroChain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto vintaro = hostVintaroWithGainChain (blockSize);
    if (vintaro == nullptr || ! allSlotsProcess (*vintaro, blockSize))
        return state.SkipWithError ("the hosted Vintaro does not run its 8 gain slots");
    runBlocks (state, *vintaro, blockSize);
}

/** A host automating all 32 ramp and macro parameters in every block (new values each
    time), against BM_HostedVintaroChain: what the parameters cost when a host drives them. */
void runAutomated (benchmark::State& state, bool macroTargets)
{
    const int blockSize = (int) state.range (0);
    auto vintaro = hostVintaroWithGainChain (blockSize, macroTargets);
    if (vintaro == nullptr || ! allSlotsProcess (*vintaro, blockSize))
        return state.SkipWithError ("the hosted Vintaro does not run its 8 gain slots");
    auto parameters = vintaro->getParameters();
    parameters.removeLast(); // the bypass is not the host's to automate here
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        ++block;
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue ((float) ((block + i) % 7) / 6.0f);
        fillSignal (buffer);
        vintaro->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void BM_HostedVintaroChainAutomated (benchmark::State& state) { runAutomated (state, false); }

/** The same with every macro moving a gain of the chain (16 targets): what moving the
    targets adds. */
void BM_HostedVintaroMacrosMoving (benchmark::State& state) { runAutomated (state, true); }

BENCHMARK (BM_HostedVintaroEmpty)->Arg (64)->Arg (512);
BENCHMARK (BM_HostedPassThrough)->Arg (64)->Arg (512);
BENCHMARK (BM_HostedVintaroChain)->Arg (64)->Arg (512);
BENCHMARK (BM_HostedVintaroChainAutomated)->Arg (64)->Arg (512);
BENCHMARK (BM_HostedVintaroMacrosMoving)->Arg (64)->Arg (512);
} // namespace
