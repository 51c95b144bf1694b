#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <optional>

/** One parameter of a slot's plug-in that a host macro ("宏 N") moves: named by the plug-in's
    own parameter ID (indices shift between versions and formats), moved from minValue at 0 to
    maxValue at 1 (inverted when min > max).

    parameter is the looked-up parameter of the slot's current instance: set on the message
    thread under the chain lock, cleared whenever the instance changes, read by the audio
    thread under the chain lock. */
struct MacroTarget
{
    /** More targets than this on one slot are not kept (a state cannot grow the work of a block
        without bound). */
    static constexpr int maxPerSlot = 64;
    /** The host's macros are "宏 1" … "宏 16". */
    static constexpr int numMacros = 16;

    static bool isMacroNumber (int number) noexcept { return number >= 1 && number <= numMacros; }

    int macro = 0;
    juce::String parameterId;
    float minValue = 0.0f, maxValue = 1.0f;

    juce::AudioProcessorParameter* parameter = nullptr;
    /** Whether the lookup ran for the current instance (a parameter that is not there is not
        looked for again until the instance changes). */
    bool lookedUp = false;

    /** The same target with the same range (whatever was looked up). */
    bool operator== (const MacroTarget& other) const noexcept
    {
        return macro == other.macro && parameterId == other.parameterId && minValue == other.minValue && maxValue == other.maxValue;
    }

    float valueAt (float macroValue) const noexcept { return minValue + (maxValue - minValue) * macroValue; }

    /** The ID a plug-in gives its parameter (VST3: the parameter's number; otherwise its index). */
    static juce::String idOf (juce::AudioProcessorParameter& parameter)
    {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
            return hosted->getParameterID();
        return juce::String (parameter.getParameterIndex());
    }

    /** A range end as the state and the panel give it: 0..1, and anything that is not a number is none. */
    static std::optional<float> validEnd (double value)
    {
        if (! std::isfinite (value))
            return std::nullopt;
        return (float) juce::jlimit (0.0, 1.0, value);
    }
};
