// A scene recall with 16 armed slots and 16 macros that glide, against the same 16 ramps started
// one by one and the 16 macros set by hand: each iteration switches between two scenes (all in,
// macros up; all out, macros down) and runs the block that starts it, then the blocks of a
// glide (transition 50 ms at 64 samples: 38 blocks) are weighed on their own.
#include "plugin/processor/SceneControl.h"
#include "plugin/processor/VintaroAudioProcessor.h"
#include "BlockLoop.h"
#include "support/TestPlugins.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int numSlots = 16;
constexpr int blockSize = 64;
constexpr double sampleRate = 48000.0;

/** 100 ms of blocks: the ramps and glides of a change are over. */
void settle (VintaroAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < (int) sampleRate / 10 / blockSize; ++b)
    {
        fillSignal (buffer);
        p.processBlock (buffer, midi);
    }
}

/** 16 armed gains with 20 ms fades; macro m moves slot m's gain over a quarter of its range.
    Scene 1: all in, every macro at 1; scene 2: all out, every macro at 0; each 50 ms. */
std::unique_ptr<VintaroAudioProcessor> makeSceneChain()
{
    auto p = std::make_unique<VintaroAudioProcessor> (VintaroAudioProcessor::Session::apart);
    p->prepareToPlay (sampleRate, blockSize);
    const auto gain = TestPlugins::describe ("VintaroTestGain");
    for (int i = 0; i < numSlots; ++i)
    {
        p->addPluginToChain (gain);
        p->setSlotFadeInMs (i, 20.0);
        p->setSlotFadeOutMs (i, 20.0);
        p->setSlotFadeEnabled (i, true);
        p->getMacroMappings().add (p->getSlotUid (i), i + 1, "0");
        p->getMacroMappings().setRange (p->getSlotUid (i), i + 1, "0", 0.5, 0.75);
    }
    auto& scenes = p->getScenes();
    for (const bool in : { true, false })
    {
        for (int i = 0; i < numSlots; ++i)
        {
            p->triggerRamp (i, in);
            p->getHostParameters().macroParameter (i + 1).setValueNotifyingHost (in ? 1.0f : 0.0f);
        }
        settle (*p);
        scenes.store (in ? 1 : 2);
        scenes.setTransitionMs (in ? 1 : 2, 50.0);
    }
    return p;
}

void runBlock (VintaroAudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    fillSignal (buffer);
    p.processBlock (buffer, midi);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
}

/** The recall (message thread, under the chain lock) and the block that starts it. */
void BM_SceneRecall (benchmark::State& state)
{
    auto p = makeSceneChain();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int scene = 1;
    for (auto _ : state)
    {
        p->getScenes().recall (scene);
        runBlock (*p, buffer, midi);
        scene = 3 - scene;
    }
}

/** The same change made by hand: 16 ramps triggered, 16 macros set, then the block. */
void BM_RampsOneByOne (benchmark::State& state)
{
    auto p = makeSceneChain();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    bool in = true;
    for (auto _ : state)
    {
        for (int i = 0; i < numSlots; ++i)
        {
            p->triggerRamp (i, in);
            p->getHostParameters().macroParameter (i + 1).setValueNotifyingHost (in ? 1.0f : 0.0f);
        }
        runBlock (*p, buffer, midi);
        in = ! in;
    }
}

/** A block while 16 ramps run and 16 macros glide (each recall is followed by 38 such blocks). */
void BM_GlidingBlock (benchmark::State& state)
{
    auto p = makeSceneChain();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int scene = 1, blocks = 0;
    for (auto _ : state)
    {
        if (blocks++ % 38 == 0)
        {
            state.PauseTiming();
            p->getScenes().recall (scene);
            scene = 3 - scene;
            state.ResumeTiming();
        }
        runBlock (*p, buffer, midi);
    }
}

/** The same chain with nothing moving, for comparison. */
void BM_RestingBlock (benchmark::State& state)
{
    auto p = makeSceneChain();
    p->getScenes().recall (1);
    settle (*p);
    runBlocks (state, *p, blockSize);
}
} // namespace

BENCHMARK (BM_SceneRecall);
BENCHMARK (BM_RampsOneByOne);
BENCHMARK (BM_GlidingBlock);
BENCHMARK (BM_RestingBlock);
