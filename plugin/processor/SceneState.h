#pragma once

#include "SceneBank.h"

#include <juce_core/juce_core.h>

/** The scenes' XML form in the session state: one "Scenes" element after the slots, which
    readers from before scenes pass by (they read "ChainSlot" children only), so an old
    reader loses nothing else and a state cut off at the end keeps its slots.

        <Scenes>
          <Scene number="1" name="" stored="1" transitionMs="500" hotkey="65,1,0,0"
                 note="60" noteChannel="1" macros="0.5 0 …">
            <SceneSlot slotUid="3" engaged="1"/>
          </Scene>
        </Scenes>

    Reading keeps what is sound and drops only what is broken: a scene with no valid number
    (or one already read), a slot entry without a valid uid (or one already there), stored
    values that are not sixteen numbers (the scene keeps its name, time, hotkey and note but
    stores nothing). Pure functions over XML: any thread, no lock. */
class SceneState
{
public:
    static constexpr const char* scenesTag = "Scenes";

    /** Nothing for a bank whose scenes are all as a new instance has them. */
    static void write (juce::XmlElement& root, const SceneBank& bank);
    /** An empty bank for a state without scenes. */
    static SceneBank read (const juce::XmlElement& root);
};
