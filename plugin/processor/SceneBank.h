#pragma once

#include "MacroTarget.h"
#include "NoteTrigger.h"
#include "plugin/triggers/HotkeyCombo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** One scene: what it brings back (each armed slot engaged or not, by slot uid, and the
    macros' values), how long the macros take to get there, and what recalls it besides a
    click and the host (a system-wide hotkey, a MIDI note). */
struct Scene
{
    static constexpr double maxTransitionMs = 6000.0;

    struct SlotState
    {
        int slotUid = 0;
        bool engaged = false;
    };

    /** Empty: the default "场景 N". */
    juce::String name;
    /** Whether anything was stored: recalling a scene never stored does nothing. */
    bool stored = false;
    std::vector<SlotState> slots;
    std::array<float, MacroTarget::numMacros> macros {};
    double transitionMs = 0.0;
    HotkeyCombo hotkey;
    NoteTrigger note;

    /** 0..6000 ms, and anything that is not a number is 0. */
    static double clampTransitionMs (double ms) noexcept { return ms >= 0.0 ? juce::jmin (ms, maxTransitionMs) : 0.0; }
};

/** The instance's eight scenes ("场景 1" … "场景 8"), numbered 1..8.

    Threads: written on the message thread under the chain lock (the owner takes it), read by
    the audio thread under the chain lock it holds for a block, and by the message thread
    without it. Nothing here takes a lock itself. */
class SceneBank
{
public:
    static constexpr int numScenes = 8;

    static bool isSceneNumber (int number) noexcept { return number >= 1 && number <= numScenes; }
    static juce::String defaultName (int number);

    const Scene& scene (int number) const noexcept { return scenes[(size_t) number - 1]; }
    Scene& scene (int number) noexcept { return scenes[(size_t) number - 1]; }
    /** The given name, else "场景 N". */
    juce::String nameOf (int number) const;
    /** The scene's state of the slot with that uid, or none when the scene leaves it alone. */
    const Scene::SlotState* slotState (int number, int slotUid) const noexcept;

    /** Every scene back to its default (a state without scenes). */
    void reset() { scenes = {}; }

private:
    std::array<Scene, numScenes> scenes {};
};
