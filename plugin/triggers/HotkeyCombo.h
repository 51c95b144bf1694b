#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A key with its modifier flags. keyCode is kept in one form on every platform: the
    framework's key code as Windows has it (F1 is 65648; the low 16 bits are the Windows
    virtual-key code), so a saved combination means the same key everywhere. 0 = no key. */
struct HotkeyCombo
{
    int keyCode = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    bool isEmpty() const noexcept { return keyCode == 0; }

    /** The four values in decimal joined with ",": names one system registration and is
        the saved form of the combination. */
    juce::String getIdentityKey() const;

    /** Whether the system-wide hotkey makes sense: no bare modifier key, and a key other
        than F1..F24 only with Ctrl, Alt or Shift. */
    bool isValidGlobalHotkey() const noexcept;

    /** "未设置" when empty, else e.g. "Ctrl + Alt + F1". */
    juce::String getDisplayText() const;

    /** The combination of a key press seen by this platform's framework. */
    static HotkeyCombo fromKeyPress (const juce::KeyPress& press);

    bool operator== (const HotkeyCombo& other) const noexcept
    {
        return keyCode == other.keyCode && ctrl == other.ctrl && alt == other.alt && shift == other.shift;
    }
    bool operator!= (const HotkeyCombo& other) const noexcept { return ! operator== (other); }
};
