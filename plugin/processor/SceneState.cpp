#include "SceneState.h"

#include "SessionState.h"
#include "plugin/common/StrictXml.h"

#include <cmath>
#include <algorithm>
#include <optional>

namespace
{
/** A whole number in the text, or none (getIntAttribute reads "x" as 0). */
std::optional<int> sceneInt (const juce::XmlElement& e, const char* name)
{
    if (! e.hasAttribute (name))
        return std::nullopt;
    const double value = StrictXml::parseDouble (e.getStringAttribute (name));
    if (! std::isfinite (value) || value != std::floor (value) || std::abs (value) > 2.0e9)
        return std::nullopt;
    return (int) value;
}

bool isDefaultScene (const Scene& scene)
{
    return ! scene.stored && scene.name.isEmpty() && scene.transitionMs == 0.0 && scene.hotkey.keyCode == 0
        && ! scene.note.isSet();
}

std::optional<std::array<float, MacroTarget::numMacros>> readSceneMacros (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, " ", "");
    parts.removeEmptyStrings();
    if (parts.size() != MacroTarget::numMacros)
        return std::nullopt;
    std::array<float, MacroTarget::numMacros> values {};
    for (int i = 0; i < parts.size(); ++i)
    {
        const double value = StrictXml::parseDouble (parts[i]);
        if (! std::isfinite (value))
            return std::nullopt;
        values[(size_t) i] = (float) juce::jlimit (0.0, 1.0, value);
    }
    return values;
}

void readStoredScene (const juce::XmlElement& e, Scene& scene)
{
    const auto macros = readSceneMacros (e.getStringAttribute ("macros"));
    if (! e.getBoolAttribute ("stored", false) || ! macros.has_value())
        return;
    scene.stored = true;
    scene.macros = *macros;
    for (auto* child : e.getChildWithTagNameIterator ("SceneSlot"))
    {
        const auto uid = sceneInt (*child, "slotUid");
        const bool known = uid.has_value() && std::any_of (scene.slots.begin(), scene.slots.end(),
                                                           [&] (const Scene::SlotState& s) { return s.slotUid == *uid; });
        if (uid.has_value() && *uid > 0 && ! known)
            scene.slots.push_back ({ *uid, child->getBoolAttribute ("engaged", false) });
    }
}

void readSceneNote (const juce::XmlElement& e, Scene& scene)
{
    const auto note = sceneInt (e, "note");
    const auto channel = sceneInt (e, "noteChannel");
    if (note.has_value() && juce::isPositiveAndBelow (*note, 128) && channel.has_value() && *channel >= 1 && *channel <= 16)
    {
        scene.note.note = *note;
        scene.note.channel = *channel;
    }
}
} // namespace

void SceneState::write (juce::XmlElement& root, const SceneBank& bank)
{
    juce::XmlElement* scenes = nullptr;
    for (int number = 1; number <= SceneBank::numScenes; ++number)
    {
        const auto& scene = bank.scene (number);
        if (isDefaultScene (scene))
            continue;
        // A chain without scenes saves what it saved before there were any.
        if (scenes == nullptr)
            scenes = root.createNewChildElement (scenesTag);
        auto* e = scenes->createNewChildElement ("Scene");
        e->setAttribute ("number", number);
        e->setAttribute ("name", scene.name);
        e->setAttribute ("stored", scene.stored ? 1 : 0);
        e->setAttribute ("transitionMs", scene.transitionMs);
        e->setAttribute ("hotkey", SessionState::hotkeyToText (scene.hotkey));
        if (scene.note.isSet())
        {
            e->setAttribute ("note", scene.note.note);
            e->setAttribute ("noteChannel", scene.note.channel);
        }
        juce::StringArray macros;
        for (const float v : scene.macros)
            macros.add (juce::String (v));
        e->setAttribute ("macros", macros.joinIntoString (" "));
        for (const auto& slot : scene.slots)
        {
            auto* s = e->createNewChildElement ("SceneSlot");
            s->setAttribute ("slotUid", slot.slotUid);
            s->setAttribute ("engaged", slot.engaged ? 1 : 0);
        }
    }
}

SceneBank SceneState::read (const juce::XmlElement& root)
{
    SceneBank bank;
    auto* scenes = root.getChildByName (scenesTag);
    if (scenes == nullptr)
        return bank;
    std::array<bool, SceneBank::numScenes> seen {};
    for (auto* e : scenes->getChildWithTagNameIterator ("Scene"))
    {
        const auto number = sceneInt (*e, "number");
        if (! number.has_value() || ! SceneBank::isSceneNumber (*number) || seen[(size_t) *number - 1])
            continue;
        seen[(size_t) *number - 1] = true;
        auto& scene = bank.scene (*number);
        scene.name = e->getStringAttribute ("name").trim();
        scene.transitionMs = Scene::clampTransitionMs (StrictXml::doubleAttribute (*e, "transitionMs", 0.0));
        scene.hotkey = SessionState::hotkeyFromText (e->getStringAttribute ("hotkey"));
        readSceneNote (*e, scene);
        readStoredScene (*e, scene);
    }
    return bank;
}
