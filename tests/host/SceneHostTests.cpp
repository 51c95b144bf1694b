// Scenes through the VST3 interface, as a DAW and a foot controller reach them: the "场景"
// parameter, the program list, MIDI notes and a system-wide hotkey each recall a scene, heard
// in the output; automation the recalls write replays to the block; the project keeps them.
#include "plugin/common/UiText.h"
#include "plugin/processor/SceneControl.h"
#include "support/HostedVintaro.h"
#include "support/KeyboardInput.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
constexpr int hostBlockSize = 128;
constexpr int sceneParameterIndex = 32; // after the sixteen ramps and sixteen macros
constexpr const char* sceneOneKeys = "ctrl+shift+F9";
const juce::String sceneOneHotkey = juce::String (0x10000 | 0x78) + ",1,0,1";

/** A knob moved by macro 1 over its full range, a ×1.5 gain armed with 10 ms fades, a ×2 gain
    armed with 20 ms fades; scene 1 (×1.5 in, ×2 out, macro 0.5, its hotkey) and scene 2 (×1.5
    out, ×2 in, macro 0.25 over 100 ms, note 62 on channel 1). Then a ×1.25 gain, armed and
    engaged, added after both were stored: no scene touches it. Left in scene 1's state. */
void hostedSceneMaker (VintaroAudioProcessor& maker)
{
    maker.prepareToPlay (48000.0, hostBlockSize);
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
    ASSERT_TRUE (maker.getMacroMappings().add (maker.getSlotUid (0), 1, "0"));
    for (const float gain : { 0.75f, 1.0f })
    {
        ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        const int i = maker.getNumSlots() - 1;
        setPluginParameter (*maker.getSlotInstance (i), 0, gain);
        maker.setSlotFadeInMs (i, gain < 1.0f ? 10.0 : 20.0);
        maker.setSlotFadeOutMs (i, gain < 1.0f ? 10.0 : 20.0);
        maker.setSlotFadeEnabled (i, true);
    }
    auto& scenes = maker.getScenes();
    const auto settle = [&maker] (float macro) {
        maker.getHostParameters().macroParameter (1).setValueNotifyingHost (macro);
        processConstant (maker, 48000 / 10, hostBlockSize, 0.0f, 0.0f);
    };
    maker.triggerRamp (2, true);
    settle (0.25f);
    scenes.store (2);
    scenes.setTransitionMs (2, 100.0);
    maker.triggerRamp (2, false);
    maker.triggerRamp (1, true);
    settle (0.5f);
    scenes.store (1);

    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*maker.getSlotInstance (3), 0, 0.625f);
    maker.setSlotFadeInMs (3, 0.0);
    maker.setSlotFadeEnabled (3, true);
    maker.triggerRamp (3, true);
    processConstant (maker, hostBlockSize, hostBlockSize, 0.0f, 0.0f);
    maker.releaseResources();
}

/** The scenes' note and hotkey go in as the project holds them (learning a note needs the
    host's MIDI; a hotkey registered here would be this process's, not the hosted one's). The
    hotkey only for the test that presses it: it holds the key system-wide while it lives. */
juce::MemoryBlock withNoteAndHotkey (const juce::MemoryBlock& state, bool withHotkey)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    for (auto* scene : xml->getChildByName ("Scenes")->getChildIterator())
    {
        if (scene->getIntAttribute ("number") == 1 && withHotkey)
            scene->setAttribute ("hotkey", sceneOneHotkey);
        if (scene->getIntAttribute ("number") == 2)
        {
            scene->setAttribute ("note", 62);
            scene->setAttribute ("noteChannel", 1);
        }
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return TestPlugins::wrapForHost (block);
}

std::unique_ptr<juce::AudioPluginInstance> hostedSceneChain (bool withHotkey = false)
{
    auto vintaro = HostedVintaro::load (hostBlockSize);
    if (vintaro == nullptr)
        return nullptr;
    const auto state = withNoteAndHotkey (HostedVintaro::stateOf (hostedSceneMaker), withHotkey);
    vintaro->setStateInformation (state.getData(), (int) state.getSize());
    vintaro->prepareToPlay (48000.0, hostBlockSize);
    return vintaro;
}

/** One block of 0.25 with the given MIDI; the level at its end. */
float hostLevel (juce::AudioPluginInstance& vintaro, std::initializer_list<juce::MidiMessage> messages = {})
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    auto buffer = makeStereoBuffer (hostBlockSize, [] (int, int) { return 0.25f; });
    vintaro.processBlock (buffer, midi);
    return buffer.getSample (0, hostBlockSize - 1);
}

/** Blocks for the given milliseconds (rounded up); the level at the end of the last. */
float hostLevelAfterMs (juce::AudioPluginInstance& vintaro, double ms)
{
    float last = 0.0f;
    for (int b = 0; b < (int) std::ceil (ms * 48.0 / hostBlockSize); ++b)
        last = hostLevel (vintaro);
    return last;
}

// The levels of the two scenes: 0.25 × knob (2 × macro) × the engaged gains × 1.25.
constexpr float sceneOneLevel = 0.25f * 1.0f * 1.5f * 1.25f;
constexpr float sceneTwoLevel = 0.25f * 0.5f * 2.0f * 1.25f;
constexpr float halfWayToSceneTwo = 0.25f * 0.75f * 2.0f * 1.25f; // the macro half way, both ramps done
} // namespace

TEST (SceneHost, TheParameterAProgramChangeANoteAndAHotkeyEachRecallAScene)
{
    auto vintaro = hostedSceneChain (true);
    ASSERT_NE (vintaro, nullptr);
    auto& scene = *vintaro->getParameters()[sceneParameterIndex];
    EXPECT_EQ (scene.getName (100), str (u8"场景"));
    EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter&> (scene).getParameterID(),
               juce::String ((juce::uint32) juce::String ("scene").hashCode() & 0x7fffffffu));
    EXPECT_EQ (scene.getNumSteps(), 9);
    EXPECT_EQ (scene.getText (0.0f, 100), str (u8"无"));
    EXPECT_EQ (vintaro->getNumPrograms(), 9); // the eight scenes, then "无" while none is recalled
    EXPECT_EQ (vintaro->getProgramName (1), str (u8"场景 2"));
    EXPECT_EQ (vintaro->getCurrentProgram(), 8);
    EXPECT_NEAR (hostLevelAfterMs (*vintaro, 10.0), sceneOneLevel, 1.0e-5f);

    // The host's parameter: the ramps run in the next block, the macro glides 100 ms.
    scene.setValue (2.0f / 8.0f);
    EXPECT_NEAR (hostLevelAfterMs (*vintaro, 50.0), halfWayToSceneTwo, 0.02f);
    EXPECT_NEAR (hostLevelAfterMs (*vintaro, 60.0), sceneTwoLevel, 1.0e-5f);

    // A program change 1 (the first program) is scene 1: no transition time, its ramps in 20 ms.
    vintaro->setCurrentProgram (0);
    EXPECT_NEAR (hostLevelAfterMs (*vintaro, 25.0), sceneOneLevel, 1.0e-5f);
    EXPECT_EQ (vintaro->getCurrentProgram(), 0);

    // Scene 2's note, in the block it comes with.
    hostLevel (*vintaro, { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    EXPECT_NEAR (hostLevelAfterMs (*vintaro, 110.0), sceneTwoLevel, 1.0e-5f);

    // Scene 1's system-wide hotkey, pressed on the desktop, posted to the message thread.
    if (KeyboardInput::isAvailable())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200); // the deferred registration
        ASSERT_TRUE (KeyboardInput::press (sceneOneKeys));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (hostLevel (*vintaro) - sceneOneLevel) < 1.0e-5f; }, 5000));
    }
    vintaro->releaseResources();
}

TEST (SceneHost, TheProjectKeepsTheScenesAndAReplayedRecallLandsInTheBlockItWasMade)
{
    // The performance: a note recalls scene 2 at block 10.
    auto recorded = hostedSceneChain();
    ASSERT_NE (recorded, nullptr);
    std::vector<juce::AudioBuffer<float>> performance;
    for (int b = 0; b < 60; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 10)
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
        auto buffer = makeStereoBuffer (hostBlockSize, [] (int, int) { return 0.25f; });
        recorded->processBlock (buffer, midi);
        performance.push_back (buffer);
        pumpMessagesUntil ([] { return false; }, 5);
    }
    // The recall went out with its block (where the host's lane shows it depends on the
    // platform's threads: see the ramps' test), and nothing the host echoed recalled again.
    EXPECT_NEAR (performance.back().getSample (0, hostBlockSize - 1), sceneTwoLevel, 1.0e-5f);

    // The project as the host saved it after the performance: the scenes and where it was.
    juce::MemoryBlock project;
    recorded->getStateInformation (project);
    recorded->releaseResources();
    const auto inside = HostedVintaro::stateInside (project);
    ASSERT_NE (inside, nullptr);
    ASSERT_NE (inside->getChildByName ("Scenes"), nullptr);

    // Replay: a fresh instance in scene 1's state, the lane's value set at block 10.
    auto replayed = hostedSceneChain();
    ASSERT_NE (replayed, nullptr);
    for (int b = 0; b < 60; ++b)
    {
        if (b == 10)
            replayed->getParameters()[sceneParameterIndex]->setValue (2.0f / 8.0f);
        auto buffer = makeStereoBuffer (hostBlockSize, [] (int, int) { return 0.25f; });
        juce::MidiBuffer midi;
        replayed->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hostBlockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), performance[(size_t) b].getSample (c, i)) << "block " << b << " sample " << i;
    }

    // The saved project in another instance: its scenes recall as they did.
    replayed->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_NEAR (hostLevelAfterMs (*replayed, 10.0), sceneTwoLevel, 1.0e-5f);
    replayed->setCurrentProgram (0);
    EXPECT_NEAR (hostLevelAfterMs (*replayed, 25.0), sceneOneLevel, 1.0e-5f);
    EXPECT_EQ (replayed->getProgramName (0), str (u8"场景 1"));
    replayed->releaseResources();
}
