/*
 * Turns messages into bytes and back, and packs and unpacks the values in their payloads. A
 * message starts with 8 bytes, kind then number, both little-endian, and the payload follows.
 * Payload fields carry no tags, so a reader must ask for them in the exact order they were
 * written. Every read goes through take, whose failure sticks, so a caller can read a whole record
 * and check ok() once at the end.
 */
#include "SandboxMessage.h"

#include "plugin/common/StrictXml.h"

#include <cstring>

juce::MemoryBlock SandboxMessage::toBlock() const
{
    // Written in place: a state of megabytes is copied once, not once more out of a stream.
    juce::MemoryBlock block (payload.getSize() + 8, false);
    auto* bytes = static_cast<char*> (block.getData());
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) kind), juce::ByteOrder::swapIfBigEndian (id) };
    std::memcpy (bytes, header, sizeof (header));
    if (! payload.isEmpty())
        std::memcpy (bytes + 8, payload.getData(), payload.getSize());
    return block;
}

std::optional<SandboxMessage> SandboxMessage::fromBlock (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 8)
        return std::nullopt;
    SandboxMessage m;
    // Any number is accepted here, even one that names no Kind; whoever handles the message has to
    // deal with it.
    m.kind = (Kind) juce::ByteOrder::littleEndianInt (bytes.begin());
    m.id = juce::ByteOrder::littleEndianInt (bytes.begin() + 4);
    m.payload.append (bytes.begin() + 8, bytes.getSize() - 8);
    return m;
}

std::optional<SandboxMessage> SandboxMessage::fromBlock (juce::MemoryBlock&& bytes)
{
    if (bytes.getSize() < 8)
        return std::nullopt;
    SandboxMessage m;
    m.kind = (Kind) juce::ByteOrder::littleEndianInt (bytes.begin());
    m.id = juce::ByteOrder::littleEndianInt (bytes.begin() + 4);
    // Must come after both header reads, since it removes those bytes from the front of the block.
    bytes.removeSection (0, 8);
    m.payload = std::move (bytes);
    return m;
}

SandboxPayloadWriter& SandboxPayloadWriter::writeInt (int value)
{
    stream.writeInt (value);
    return *this;
}

SandboxPayloadWriter& SandboxPayloadWriter::writeDouble (double value)
{
    stream.writeDouble (value);
    return *this;
}

SandboxPayloadWriter& SandboxPayloadWriter::writeString (const juce::String& text)
{
    // The size counts UTF-8 bytes, not characters, and no terminating zero is sent.
    return writeBlock ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
}

SandboxPayloadWriter& SandboxPayloadWriter::writeBlock (const juce::MemoryBlock& block)
{
    stream.writeInt ((int) block.getSize());
    stream.write (block.getData(), block.getSize());
    return *this;
}

SandboxPayloadWriter& SandboxPayloadWriter::writeState (const juce::MemoryBlock& state)
{
    const bool fits = state.getSize() <= SandboxMessage::maxStateBytes;
    // Written in both cases: without it a reader would take the next field for the size of a
    // state.
    writeBool (fits);
    return fits ? writeBlock (state) : *this;
}

// Only a reference is kept, so the payload must outlive the reader.
SandboxPayloadReader::SandboxPayloadReader (const juce::MemoryBlock& payload) : bytes (payload) {}

const char* SandboxPayloadReader::take (size_t count)
{
    // Compared with what is left, since position + count could overflow for a huge count. With 10
    // bytes and position 8, a request for 4 fails and position stays at 8.
    if (! good || count > bytes.getSize() - position)
    {
        good = false;
        return nullptr;
    }
    const auto* at = static_cast<const char*> (bytes.getData()) + position;
    position += count;
    return at;
}

int SandboxPayloadReader::readInt (int fallback)
{
    const auto* at = take (4);
    return at != nullptr ? (int) juce::ByteOrder::littleEndianInt (at) : fallback;
}

double SandboxPayloadReader::readDouble (double fallback)
{
    const auto* at = take (8);
    if (at == nullptr)
        return fallback;
    // These are the double's raw bits; a cast would convert the integer's value instead.
    const auto bits = juce::ByteOrder::littleEndianInt64 (at);
    double value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::String SandboxPayloadReader::readString()
{
    const auto block = readBlock (bytes.getSize());
    // Text that is not UTF-8 would be kept as it came, and the framework's string functions
    // (cutting a name to length, say) run past its end: it reads as no text at all.
    const auto* text = static_cast<const char*> (block.getData());
    // Invalid text leaves good as it is: its bytes are already consumed, so the next field still
    // lines up.
    if (! good || ! StrictXml::isValidUtf8 (text, block.getSize()))
        return {};
    return juce::String::fromUTF8 (text, (int) block.getSize());
}

juce::MemoryBlock SandboxPayloadReader::readBlock (size_t maxBytes)
{
    // A size that cannot be read becomes -1 and is refused like a negative one.
    const int size = readInt (-1);
    if (size < 0 || (size_t) size > maxBytes)
    {
        good = false;
        return {};
    }
    const auto* at = take ((size_t) size);
    return at != nullptr ? juce::MemoryBlock (at, (size_t) size) : juce::MemoryBlock();
}

std::optional<juce::MemoryBlock> SandboxPayloadReader::readState()
{
    // A failed read lands here too, so check ok() before taking none to mean too large.
    if (! readBool())
        return std::nullopt;
    return readBlock();
}
