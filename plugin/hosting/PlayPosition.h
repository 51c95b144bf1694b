#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The host's play position moved a number of samples into its block, for a plug-in that gets
    the block in pieces. Pure: any thread, the audio thread included (no allocation). */
struct PlayPosition
{
    static juce::Optional<juce::AudioPlayHead::PositionInfo> advancedBy (juce::Optional<juce::AudioPlayHead::PositionInfo> position,
                                                                        juce::int64 samples, double sampleRate);
};
