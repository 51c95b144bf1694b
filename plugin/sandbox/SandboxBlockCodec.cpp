/*
 * Packs MIDI events and the play position into a request or reply area and unpacks them on the
 * other side. MIDI travels as a run of header-and-bytes records whose total length is passed
 * separately, while the position travels as plain fields, each valid only when its flag bit is
 * set. The readers rely on those lengths and flags, so a writer has to finish before the sequence
 * number is raised.
 */
#include "SandboxBlockCodec.h"

#include <cstring>

using namespace SandboxBlock;

std::uint32_t SandboxBlockCodec::writeMidi (const juce::MidiBuffer& events, std::uint8_t* area)
{
    std::uint32_t used = 0;
    for (const auto metadata : events)
    {
        const auto size = (std::uint32_t) metadata.numBytes;
        // An event that does not fit is skipped, not the end of the loop, so a shorter one after
        // it may still go in. With 32760 bytes used, a 3-byte event needs 32769 and is left out,
        // while a 2-byte event fills the area to exactly 32768.
        if (size == 0 || size > 0xffff || used + midiEventHeaderBytes + size > (std::uint32_t) midiBytes)
            continue;
        const std::int32_t position = metadata.samplePosition;
        const auto size16 = (std::uint16_t) size;
        // Copied bytewise because records are not aligned: after a 3-byte event the next header
        // starts at offset 9.
        std::memcpy (area + used, &position, 4);
        std::memcpy (area + used + 4, &size16, 2);
        std::memcpy (area + used + midiEventHeaderBytes, metadata.data, size);
        used += midiEventHeaderBytes + size;
    }
    return used;
}

// Events read before a bad record stay in out. Reading cannot resume after one, as its size is the
// only way to find the next.
void SandboxBlockCodec::readMidi (const std::uint8_t* area, std::uint32_t claimedBytes, int numSamples, juce::MidiBuffer& out)
{
    out.clear();
    const auto total = juce::jmin (claimedBytes, (std::uint32_t) midiBytes);
    std::uint32_t at = 0;
    while (at + midiEventHeaderBytes <= total)
    {
        std::int32_t position;
        std::uint16_t size;
        // The header is copied out before it is checked, so the values tested are the values used
        // even if the shared memory changes meanwhile.
        std::memcpy (&position, area + at, 4);
        std::memcpy (&size, area + at + 4, 2);
        if (size == 0 || position < 0 || position >= numSamples || at + midiEventHeaderBytes + size > total)
            return;
        out.addEvent (area + at + midiEventHeaderBytes, (int) size, position);
        at += midiEventHeaderBytes + size;
    }
}

void SandboxBlockCodec::writePosition (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, Request& h)
{
    // Clears only the position bits, since the area is reused and other flags such as offline must
    // survive. Flags of 5 (offline and playing) become 1 when there is no position.
    h.flags &= ~(hasPosition | playing | recording | looping | hasBpm | hasPpq | hasTimeSignature | hasTimeInSamples
                 | hasTimeInSeconds | hasBarStart | hasLoopPoints);
    if (! position.hasValue())
        return;

    auto& t = h.transport;
    std::uint32_t f = hasPosition;
    f |= position->getIsPlaying() ? playing : 0u;
    f |= position->getIsRecording() ? recording : 0u;
    f |= position->getIsLooping() ? looping : 0u;
    if (auto v = position->getBpm()) { f |= hasBpm; t.bpm = *v; }
    if (auto v = position->getPpqPosition()) { f |= hasPpq; t.ppqPosition = *v; }
    if (auto v = position->getPpqPositionOfLastBarStart()) { f |= hasBarStart; t.ppqBarStart = *v; }
    if (auto v = position->getTimeInSeconds()) { f |= hasTimeInSeconds; t.timeInSeconds = *v; }
    if (auto v = position->getTimeInSamples()) { f |= hasTimeInSamples; t.timeInSamples = *v; }
    if (auto v = position->getTimeSignature())
    {
        f |= hasTimeSignature;
        t.timeSigNumerator = v->numerator;
        t.timeSigDenominator = v->denominator;
    }
    if (auto v = position->getLoopPoints())
    {
        f |= hasLoopPoints;
        t.loopStartPpq = v->ppqStart;
        t.loopEndPpq = v->ppqEnd;
    }
    // Fields without a value keep what an earlier request left there, so these bits alone say what
    // may be read. Offline, playing and a tempo give 1 + 2 + 4 + 32 = 39.
    h.flags |= f;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SandboxBlockCodec::readPosition (const Request& h)
{
    const auto f = h.flags;
    if ((f & hasPosition) == 0)
        return {};

    const auto& t = h.transport;
    juce::AudioPlayHead::PositionInfo p;
    p.setIsPlaying ((f & playing) != 0);
    p.setIsRecording ((f & recording) != 0);
    p.setIsLooping ((f & looping) != 0);
    if (f & hasBpm) p.setBpm (t.bpm);
    if (f & hasPpq) p.setPpqPosition (t.ppqPosition);
    if (f & hasBarStart) p.setPpqPositionOfLastBarStart (t.ppqBarStart);
    if (f & hasTimeInSeconds) p.setTimeInSeconds (t.timeInSeconds);
    if (f & hasTimeInSamples) p.setTimeInSamples (t.timeInSamples);
    if (f & hasTimeSignature) p.setTimeSignature (juce::AudioPlayHead::TimeSignature { t.timeSigNumerator, t.timeSigDenominator });
    if (f & hasLoopPoints) p.setLoopPoints (juce::AudioPlayHead::LoopPoints { t.loopStartPpq, t.loopEndPpq });
    return p;
}
