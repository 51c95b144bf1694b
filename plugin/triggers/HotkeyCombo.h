#pragma once

#include <juce_core/juce_core.h>

/** A key with its modifier flags. keyCode is the framework's key code (0 = no key). */
struct HotkeyCombo
{
    int keyCode = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;

    bool isEmpty() const noexcept { return keyCode == 0; }

    /** The four values in decimal joined with ",": names one system registration. */
    juce::String toIdentityText() const
    {
        return juce::String (keyCode) + "," + juce::String ((int) ctrl) + "," + juce::String ((int) alt) + ","
             + juce::String ((int) shift);
    }

    bool operator== (const HotkeyCombo& other) const noexcept
    {
        return keyCode == other.keyCode && ctrl == other.ctrl && alt == other.alt && shift == other.shift;
    }
    bool operator!= (const HotkeyCombo& other) const noexcept { return ! operator== (other); }
};
