#pragma once

#include "HotkeyCombo.h"

#include <functional>
#include <memory>

/** The system side of global hotkeys, used by the hotkey thread alone (except wake, which
    any thread may call). Registrations belong to the thread that opened the system. */
class HotkeySystem
{
public:
    virtual ~HotkeySystem() = default;

    static std::unique_ptr<HotkeySystem> create();

    /** On the hotkey thread, before anything else: false when no keys can be had (no display). */
    virtual bool open() = 0;

    /** Registers a system-wide combination under systemId; false when the system refuses it. */
    virtual bool registerKey (int systemId, const HotkeyCombo& combo) = 0;
    virtual void unregisterKey (int systemId) = 0;

    /** Any thread: makes a running waitForEvents return soon. */
    virtual void wake() = 0;

    /** Waits up to timeoutMs for presses or a wake-up and reports each press by its systemId. */
    virtual void waitForEvents (int timeoutMs, const std::function<void (int systemId)>& onPress) = 0;
};
