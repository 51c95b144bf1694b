/*
 * Shifts sample time, seconds and musical position by the same distance, each only if the host
 * supplied it.
 */
#include "PlayPosition.h"

juce::Optional<juce::AudioPlayHead::PositionInfo> PlayPosition::advancedBy (juce::Optional<juce::AudioPlayHead::PositionInfo> position,
                                                                           juce::int64 samples, double sampleRate)
{
    if (! position.hasValue() || samples == 0)
        return position;

    const double seconds = (double) samples / sampleRate;
    if (auto time = position->getTimeInSamples())
        position->setTimeInSamples (*time + samples);
    if (auto time = position->getTimeInSeconds())
        position->setTimeInSeconds (*time + seconds);
    // PPQ counts quarter notes: 24000 samples at 48 kHz are 0.5 s, which at 120 bpm gives 0.5 *
    // 120 / 60 = 1.
    if (auto ppq = position->getPpqPosition())
        if (auto bpm = position->getBpm())
            position->setPpqPosition (*ppq + seconds * *bpm / 60.0);
    return position;
}
