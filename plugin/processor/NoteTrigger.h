#pragma once

#include <juce_core/juce_core.h>

/** A MIDI note that engages a slot's ramp: toggled on each press, or held (engaged while the
    key is down). */
struct NoteTrigger
{
    /** 0..127; -1 for none. */
    int note = -1;
    /** 1..16. */
    int channel = 1;
    bool momentary = false;

    bool isSet() const noexcept { return note >= 0; }
    bool operator== (const NoteTrigger& other) const noexcept
    {
        return note == other.note && channel == other.channel && momentary == other.momentary;
    }
    bool matches (int noteNumber, int midiChannel) const noexcept { return note == noteNumber && channel == midiChannel; }

    /** "C3 / 通道 1": octave numbering with middle C (60) as C3, as most hosts show it. */
    juce::String describe() const;
};
