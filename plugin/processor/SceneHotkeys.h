#pragma once

#include "SceneRecall.h"
#include "plugin/triggers/GlobalHotkeyManager.h"

#include <array>
#include <functional>

/** Each scene's system-wide hotkey: registration with the process-wide hotkey manager and a
    callback that recalls its scene on the message thread (silent once the processor is gone).
    The combinations live in the scene bank (saved with it); the ids here.

    Threads: message thread only (registration may wait up to 3 s for the hotkey thread and
    is never done while holding a lock; the bank is written under the chain lock). */
class SceneHotkeys
{
public:
    using PressedFn = std::function<void (int sceneNumber)>;

    /** systemWide false (an instance apart from the user's session): combinations are only
        stored, never registered. */
    SceneHotkeys (ChainModel& chain, SceneRecall& recall, PressedFn onPressed, bool systemWide = true);
    ~SceneHotkeys();

    /** Registers the combination (an empty one just clears); false, with the scene
        unchanged, when the system refuses it. */
    bool set (int number, const HotkeyCombo& combo);
    void clear (int number) { set (number, {}); }
    /** Registers the combinations the bank holds (after a restore); a refused one stays
        stored, silent. */
    void registerStored();
    /** Unregisters every scene's hotkey (the combinations stay). */
    void unregisterAll();
    /** From now on no callback reaches the processor. */
    void shutdown() { alive->store (false); }

private:
    ChainModel& chain;
    SceneRecall& recall;
    PressedFn onPressed;
    std::shared_ptr<GlobalHotkeyManager> manager; // none when not system-wide
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::array<int, SceneBank::numScenes> ids;

    int registerCombo (int number, const HotkeyCombo& combo);

    JUCE_DECLARE_NON_COPYABLE (SceneHotkeys)
};
