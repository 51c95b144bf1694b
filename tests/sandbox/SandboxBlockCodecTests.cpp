// What crosses the shared block besides audio: MIDI and the play position, read back from
// bytes the other process may have written anyhow.
#include "plugin/sandbox/SandboxBlockCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The bytes are followed by zeros up to the full midiBytes, so a reader given too large a count
// still stays in memory the test owns. The copy has no bound of its own: the list must fit in
// midiBytes.
std::vector<std::uint8_t> area (std::initializer_list<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> a (SandboxBlock::midiBytes, 0);
    std::copy (bytes.begin(), bytes.end(), a.begin());
    return a;
}
} // namespace

TEST (SandboxBlockCodec, MidiRoundTripKeepsEventsAndPositions)
{
    juce::MidiBuffer events;
    events.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    events.addEvent (juce::MidiMessage::controllerEvent (2, 7, 99), 17);
    const std::uint8_t sysex[] = { 0xf0, 1, 2, 3, 0xf7 };
    // Position 511 is the last sample of the 512-sample block given to readMidi, so the upper edge
    // must be accepted.
    events.addEvent (sysex, 5, 511);

    std::vector<std::uint8_t> block (SandboxBlock::midiBytes);
    const auto used = SandboxBlockCodec::writeMidi (events, block.data());
    juce::MidiBuffer back;
    SandboxBlockCodec::readMidi (block.data(), used, 512, back);

    // The loop below steps through both buffers together, so a surplus event would take the
    // iterator past the end of the original.
    ASSERT_EQ (back.getNumEvents(), 3);
    auto a = events.begin();
    for (const auto m : back)
    {
        EXPECT_EQ (m.samplePosition, (*a).samplePosition);
        // Sizes must match before memcmp, which reads that many bytes from both events.
        ASSERT_EQ (m.numBytes, (*a).numBytes);
        EXPECT_EQ (std::memcmp (m.data, (*a).data, (size_t) m.numBytes), 0);
        ++a;
    }
}

TEST (SandboxBlockCodec, MidiFromTheOtherSideIsReadWithinBounds)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // The byte count passed to readMidi, kept apart from bytes.size() so that it can lie.
        std::uint32_t claimed;
        int expectedEvents;
    };
    // Each event is a four-byte position, low byte first, a two-byte size, then the data. So 0, 2,
    // 0, 0 is position 2 × 256 = 512, one past the block's last sample.
    const std::vector<Case> cases {
        { "one good event", area ({ 3, 0, 0, 0, 3, 0, 0x90, 60, 100 }), 9, 1 },
        { "claims more than the area", area ({ 3, 0, 0, 0, 3, 0, 0x90, 60, 100 }), 0xffffffffu, 1 },
        { "size runs past the claim", area ({ 3, 0, 0, 0, 200, 0, 0x90, 60, 100 }), 9, 0 },
        { "position past the block", area ({ 0, 2, 0, 0, 3, 0, 0x90, 60, 100 }), 9, 0 },
        { "negative position", area ({ 0xff, 0xff, 0xff, 0xff, 3, 0, 0x90, 60, 100 }), 9, 0 },
        { "zero size", area ({ 3, 0, 0, 0, 0, 0 }), 6, 0 },
        { "header cut off", area ({ 3, 0, 0 }), 3, 0 },
    };
    for (const auto& c : cases)
    {
        juce::MidiBuffer out;
        SandboxBlockCodec::readMidi (c.bytes.data(), c.claimed, 512, out);
        EXPECT_EQ (out.getNumEvents(), c.expectedEvents) << c.what;
    }
}

TEST (SandboxBlockCodec, PositionRoundTripAndAbsence)
{
    SandboxBlock::Request header {};
    SandboxBlockCodec::writePosition ({}, header);
    EXPECT_FALSE (SandboxBlockCodec::readPosition (header).hasValue());

    juce::AudioPlayHead::PositionInfo p;
    p.setIsPlaying (true);
    p.setBpm (128.0);
    p.setPpqPosition (17.25);
    p.setTimeInSamples (123456);
    p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    // The header that just read as absent is reused, so writing must also turn absence into
    // presence.
    SandboxBlockCodec::writePosition (p, header);
    const auto back = SandboxBlockCodec::readPosition (header);
    ASSERT_TRUE (back.hasValue());
    EXPECT_TRUE (back->getIsPlaying());
    EXPECT_FALSE (back->getIsRecording());
    EXPECT_EQ (*back->getBpm(), 128.0);
    EXPECT_EQ (*back->getPpqPosition(), 17.25);
    EXPECT_EQ (*back->getTimeInSamples(), 123456);
    EXPECT_EQ (back->getTimeSignature()->numerator, 7);
    // Fields never set must come back absent, not as zero.
    EXPECT_FALSE (back->getTimeInSeconds().hasValue());
    EXPECT_FALSE (back->getLoopPoints().hasValue());
}
