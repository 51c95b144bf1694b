#include "SceneControl.h"

#include "SceneState.h"
#include "plugin/common/UiText.h"
#include "plugin/triggers/SceneDirectory.h"

SceneControl::SceneControl (Setup setup)
    : chain (setup.chain),
      inSession (setup.inSession),
      onChanged (std::move (setup.onChanged)),
      recallEngine (setup.chain, std::move (setup.macros)),
      parameter (setup.owner, recallEngine),
      hotkeys (setup.chain, recallEngine, [this] (int number) { recall (number); }, setup.inSession)
{
    recallEngine.onChanged = [this] { changed(); };
}

SceneControl::~SceneControl()
{
    alive->store (false);
    hotkeys.shutdown();
    withdraw();
}

void SceneControl::addObservers (AudioRenderer& renderer)
{
    renderer.addBlockObserver (recallEngine);
    renderer.addBlockObserver (parameter);
}

void SceneControl::changed()
{
    if (onChanged)
        onChanged();
}

void SceneControl::store (int number)
{
    recallEngine.store (number);
    changed();
}

void SceneControl::recall (int number)
{
    recallEngine.recallNow (number);
    changed();
}

void SceneControl::rename (int number, const juce::String& name)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        // The default name is not stored, so it follows the language of the texts.
        const auto trimmed = name.trim();
        recallEngine.getBank().scene (number).name = trimmed == SceneBank::defaultName (number) ? juce::String() : trimmed;
    }
    changed();
}

void SceneControl::setTransitionMs (int number, double ms)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recallEngine.getBank().scene (number).transitionMs = Scene::clampTransitionMs (ms);
    }
    changed();
}

bool SceneControl::setHotkey (int number, const HotkeyCombo& combo)
{
    const bool set = hotkeys.set (number, combo);
    if (set)
        changed();
    return set;
}

void SceneControl::clearHotkey (int number)
{
    hotkeys.clear (number);
    changed();
}

void SceneControl::clearNote (int number)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recallEngine.getBank().scene (number).note = {};
    }
    changed();
}

juce::String SceneControl::getProgramName (int index) const
{
    if (index == noSceneProgram)
        return UiText::str (UiText::sceneNone);
    // Hosts ask from threads of their choice while the message thread may rename.
    const juce::ScopedLock sl (chain.getChainLock());
    return nameOf (index + 1);
}

bool SceneControl::isStored (int number) const
{
    return SceneBank::isSceneNumber (number) && recallEngine.getBank().scene (number).stored;
}

double SceneControl::transitionMsOf (int number) const
{
    return SceneBank::isSceneNumber (number) ? recallEngine.getBank().scene (number).transitionMs : 0.0;
}

HotkeyCombo SceneControl::hotkeyOf (int number) const
{
    return SceneBank::isSceneNumber (number) ? recallEngine.getBank().scene (number).hotkey : HotkeyCombo {};
}

NoteTrigger SceneControl::noteOf (int number) const
{
    // The audio thread writes a note it learns, under the chain lock it holds.
    const juce::ScopedLock sl (chain.getChainLock());
    return SceneBank::isSceneNumber (number) ? recallEngine.getBank().scene (number).note : NoteTrigger {};
}

void SceneControl::save (juce::XmlElement& root) const
{
    SceneBank copy;
    {
        // A host may save on another thread while the message thread changes a scene.
        const juce::ScopedLock sl (chain.getChainLock());
        copy = recallEngine.getBank();
    }
    SceneState::write (root, copy);
}

void SceneControl::restore (const juce::XmlElement& root)
{
    const auto restored = SceneState::read (root);
    hotkeys.unregisterAll();
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recallEngine.restore (restored);
    }
    parameter.afterRestore();
}

void SceneControl::publish (int instUid)
{
    if (! inSession)
        return;
    if (publishedInstUid != 0 && publishedInstUid != instUid)
        SceneDirectory::withdraw (publishedInstUid); // a restore gave this instance another uid
    publishedInstUid = instUid;
    SceneDirectory::Instance entry { instUid, {}, getRecalled() };
    for (int n = 1; n <= SceneBank::numScenes; ++n)
        if (isStored (n))
            entry.scenes.push_back ({ n, nameOf (n) });
    SceneDirectory::publish (entry, [this, isAlive = alive] (int number) {
        if (isAlive->load())
            recall (number);
    });
}

void SceneControl::withdraw()
{
    if (publishedInstUid != 0)
        SceneDirectory::withdraw (publishedInstUid);
    publishedInstUid = 0;
}
