#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** A worker's end of the pipe that writes the wire format by hand, for lying workers that put
    on it what no honest writer would (a header and no frame, a wrong magic number). Plain
    juce::NamedPipe, so it runs wherever the workers do. It never pings: a liar lives shorter
    than the other end's patience.

    Threads: one thread does everything. */
class RawPipeWorker
{
public:
    static constexpr int timeoutMs = 8000;

    /** Opens the pipe named by "--<uniqueId>:<pipe>" in the command line. */
    bool connect (const juce::String& commandLine, const juce::String& uniqueId);
    /** The next message that is not one of the protocol's own (start, ping); none once the
        pipe fails or the kill message comes. */
    std::optional<juce::MemoryBlock> readMessage();
    bool writeMessage (const juce::MemoryBlock& message);
    bool writeRaw (const void* data, int size);
    /** Reads until the other end closes the pipe or stops talking (its pings stop). */
    void drainUntilClosed();

private:
    juce::NamedPipe pipe;

    bool readFully (void* destination, int size);
};
