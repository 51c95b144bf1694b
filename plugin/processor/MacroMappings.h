#pragma once

#include "ChainModel.h"

#include <functional>

/** The host macros' targets as the user edits them (learnt, listed, re-ranged, removed), and
    each target looked up in its slot's current instance, so the audio thread only follows a
    pointer. A slot that is removed takes its targets with it; a placeholder keeps them and
    they are looked up when its plug-in comes back.

    Threads: message thread only; edits and lookups take the chain lock. */
class MacroMappings : private juce::Timer
{
public:
    struct Entry
    {
        int slotUid = 0;
        juce::String slotName, parameterId, parameterName;
        float minValue = 0.0f, maxValue = 1.0f;
        /** Whether the slot's plug-in has the parameter now. */
        bool found = false;
    };

    /** After each look-up: whether any slot has a target. */
    std::function<void (bool anyTargets)> onLookedUp;

    explicit MacroMappings (ChainModel& chain);
    ~MacroMappings() override;

    /** Makes the parameter a target of the macro over the full range (a target it already is
        gets the full range again); false when the slot is gone or has no room for more. */
    bool add (int slotUid, int macro, const juce::String& parameterId);
    void remove (int slotUid, int macro, const juce::String& parameterId);
    /** Both ends 0..1 (min > max inverts); false for ends that are not numbers or a target that
        is not there. */
    bool setRange (int slotUid, int macro, const juce::String& parameterId, double minValue, double maxValue);
    /** The macro's targets in chain order. */
    std::vector<Entry> list (int macro) const;

    /** Looks up every target that was not looked up in its slot's current instance (each
        edit does, and a timer ten times a second for instances that changed). */
    void lookUp();

private:
    ChainModel& chain;

    MacroTarget* find (int index, int macro, const juce::String& parameterId);
    void timerCallback() override { lookUp(); }

    JUCE_DECLARE_NON_COPYABLE (MacroMappings)
};
