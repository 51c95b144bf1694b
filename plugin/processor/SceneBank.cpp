/*
 * Looks up scene names, with a numbered default for unnamed scenes, and a scene's state for one
 * slot.
 */
#include "SceneBank.h"

#include "plugin/common/UiText.h"

juce::String SceneBank::defaultName (int number)
{
    return UiText::str (UiText::sceneHead) + juce::String (number);
}

juce::String SceneBank::nameOf (int number) const
{
    if (! isSceneNumber (number))
        return {};
    const auto& name = scene (number).name;
    return name.isNotEmpty() ? name : defaultName (number);
}

// number must be 1..8, because scene() indexes the array without a check.
const Scene::SlotState* SceneBank::slotState (int number, int slotUid) const noexcept
{
    for (const auto& state : scene (number).slots)
        if (state.slotUid == slotUid)
            return &state;
    return nullptr;
}
