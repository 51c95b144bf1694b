#pragma once

#include "HotkeyCombo.h"

#include <functional>
#include <memory>

/** System-wide hotkeys for every plug-in instance of the process. One thread owns every
    system registration; registrations of the same combination share one system hotkey, and
    a press posts each of its callbacks to the message thread in registration order. */
class GlobalHotkeyManager
{
public:
    using Callback = std::function<void()>;
    static constexpr int requestTimeoutMs = 3000;

    GlobalHotkeyManager();
    ~GlobalHotkeyManager();

    /** The process-wide manager, created when no one holds it any more. */
    static std::shared_ptr<GlobalHotkeyManager> getShared();

    /** Waits up to 3 s each for the thread to be ready and to answer; an id of 1 or above,
        or -1 (no key, refused by the system, or no answer in time). */
    int registerHotkey (const HotkeyCombo& combo, Callback callback);

    /** Removes one registration; the system hotkey goes when its last registration does. */
    void unregisterHotkey (int id);

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (GlobalHotkeyManager)
};
