#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** One message on the control pipe between a sandboxed slot and its sandbox: a kind, a
    request number (0 for notices) and a payload written with juce's binary streams.
    Requests are answered by a `reply` with the same number. Readers check everything: a
    string or block longer than what is left, or a kind they do not know, ends the reading. */
struct SandboxMessage
{
    enum class Kind : juce::uint32
    {
        // host → sandbox
        load = 1,
        prepare,
        release,
        getState,
        setState,
        setParameter,
        showEditor,
        // sandbox → host
        reply = 100,
        parameterChanged,
        stateChanged,
        latencyChanged,
        editorClosed
    };

    /** The largest state carried (a larger one is said to be too large, see writeState):
        what a lying sandbox can make the host reserve for one message, and what a state may
        take within the save request's time. */
    static constexpr size_t maxStateBytes = 64 * 1024 * 1024;
    /** The largest message either end sends or reads: a state and the few numbers around it. */
    static constexpr size_t maxBytes = maxStateBytes + 1024;

    Kind kind = Kind::reply;
    juce::uint32 id = 0;
    juce::MemoryBlock payload;

    /** The message's bytes: kind, number, payload. */
    juce::MemoryBlock toBlock() const;
    /** None when the bytes are too short for the kind and the number. */
    static std::optional<SandboxMessage> fromBlock (const juce::MemoryBlock& bytes);
    /** The same, keeping the bytes' own memory for the payload (a state is not copied). */
    static std::optional<SandboxMessage> fromBlock (juce::MemoryBlock&& bytes);
};

/** Writes a payload. */
class SandboxPayloadWriter
{
public:
    SandboxPayloadWriter& writeInt (int value);
    SandboxPayloadWriter& writeDouble (double value);
    SandboxPayloadWriter& writeBool (bool value) { return writeInt (value ? 1 : 0); }
    SandboxPayloadWriter& writeString (const juce::String& text);
    SandboxPayloadWriter& writeBlock (const juce::MemoryBlock& block);
    /** A plug-in's state: whether it fits (up to SandboxMessage::maxStateBytes), then the
        bytes when it does. One that does not is said to be so, never sent as an empty state. */
    SandboxPayloadWriter& writeState (const juce::MemoryBlock& state);
    juce::MemoryBlock take() { return stream.getMemoryBlock(); }

private:
    juce::MemoryOutputStream stream;
};

/** Reads a payload; after the first failure every read fails and ok() is false. */
class SandboxPayloadReader
{
public:
    explicit SandboxPayloadReader (const juce::MemoryBlock& payload);

    int readInt (int fallback = 0);
    double readDouble (double fallback = 0.0);
    bool readBool() { return readInt() != 0; }
    juce::String readString();
    juce::MemoryBlock readBlock (size_t maxBytes = SandboxMessage::maxStateBytes);
    /** What writeState wrote: the state, or none (with ok() still true) when the sandbox said
        it was too large to send. */
    std::optional<juce::MemoryBlock> readState();
    bool ok() const noexcept { return good; }

private:
    const juce::MemoryBlock& bytes;
    size_t position = 0;
    bool good = true;

    const char* take (size_t count);
};
