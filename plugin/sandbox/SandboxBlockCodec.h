#pragma once

#include "SandboxBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Moves MIDI and the play position in and out of the shared block. Readers bound every
    count by their own sizes: the other side may have written anything. No allocation as
    long as the destination MidiBuffer has room for a full area (reserve midiBytes × 2).
    Any thread; no state. */
class SandboxBlockCodec
{
public:
    /** Events that do not fit are left out; the bytes written. */
    static std::uint32_t writeMidi (const juce::MidiBuffer& events, std::uint8_t* area);
    /** Reads at most min(claimedBytes, midiBytes) bytes; events outside 0..numSamples-1 or
        cut off end the reading. */
    static void readMidi (const std::uint8_t* area, std::uint32_t claimedBytes, int numSamples, juce::MidiBuffer& out);

    static void writePosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                               SandboxBlock::Request& request);
    /** None when the request carries no position. */
    static juce::Optional<juce::AudioPlayHead::PositionInfo> readPosition (const SandboxBlock::Request& request);
};
