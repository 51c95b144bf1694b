#include "SceneHotkeys.h"

SceneHotkeys::SceneHotkeys (ChainModel& c, SceneRecall& r, PressedFn pressed, bool systemWide)
    : chain (c), recall (r), onPressed (std::move (pressed)), manager (systemWide ? GlobalHotkeyManager::getShared() : nullptr)
{
    ids.fill (-1);
}

SceneHotkeys::~SceneHotkeys()
{
    shutdown();
    unregisterAll();
}

int SceneHotkeys::registerCombo (int number, const HotkeyCombo& combo)
{
    if (combo.keyCode == 0 || manager == nullptr)
        return -1;
    return manager->registerHotkey (combo, [isAlive = alive, pressed = onPressed, number] {
        if (isAlive->load())
            pressed (number);
    });
}

bool SceneHotkeys::set (int number, const HotkeyCombo& combo)
{
    if (! SceneBank::isSceneNumber (number))
        return false;
    const int newId = registerCombo (number, combo);
    if (combo.keyCode != 0 && manager != nullptr && newId < 0)
        return false;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recall.getBank().scene (number).hotkey = combo;
    }
    auto& id = ids[(size_t) number - 1];
    if (id >= 0 && manager != nullptr)
        manager->unregisterHotkey (id);
    id = newId;
    return true;
}

void SceneHotkeys::registerStored()
{
    for (int number = 1; number <= SceneBank::numScenes; ++number)
    {
        auto& id = ids[(size_t) number - 1];
        if (id >= 0)
            continue;
        id = registerCombo (number, recall.getBank().scene (number).hotkey);
    }
}

void SceneHotkeys::unregisterAll()
{
    for (auto& id : ids)
    {
        if (id >= 0 && manager != nullptr)
            manager->unregisterHotkey (id);
        id = -1;
    }
}
