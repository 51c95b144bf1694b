#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

/** One end of a message pipe to a worker process, in the framework's wire format (each frame
    is the magic number and the payload's length, both 32-bit little-endian, then the payload),
    so the stored protocol is the same on every platform and either end may still be the
    framework's own connection.

    Unlike the framework's connection it writes one whole frame at a time (a pipe takes a long
    frame in pieces, and a second writer's bytes would land between them), refuses a frame
    longer than its cap before allocating anything, hands each payload over by move, and
    reports a broken pipe or a frame it refuses as lost, once.

    Threads: the reader thread reads and calls onMessage and onLost; send from any thread
    (onLost may then come from that thread). The callbacks must stay usable until close() or
    the destructor has returned.
    Locks: writeLock keeps each frame whole on the wire. */
class FramedPipe : private juce::Thread
{
public:
    static constexpr juce::uint32 magic = 0x712baf04;
    static constexpr int headerBytes = 8;

    /** maxPayloadBytes caps frames both ways: longer ones are neither read nor sent. */
    FramedPipe (size_t maxPayloadBytes, std::function<void (juce::MemoryBlock&&)> onMessage, std::function<void()> onLost);
    /** Closes the pipe; no loss is reported. */
    ~FramedPipe() override;

    /** The plug-in's end: creates the pipe and starts reading. timeoutMs bounds every read and
        write: a peer silent that long (the protocol pings every second) counts as lost. */
    bool create (const juce::String& name, int timeoutMs);
    /** The worker's end: opens the pipe the plug-in created and starts reading. */
    bool connect (const juce::String& name, int timeoutMs);

    /** Writes one whole frame. False when the payload is over the cap (the pipe stays usable)
        or the pipe is closed or broke while writing (then it counts as lost). */
    bool send (const void* data, size_t size);
    bool send (const juce::MemoryBlock& message) { return send (message.getData(), message.getSize()); }

    /** Stops reading and closes the pipe; no loss is reported from here on. Not from onMessage. */
    void close();

    bool isOpen() const;
    bool isLost() const noexcept { return lostReported.load(); }

private:
    /** What the reader asks the pipe for at a time, as the framework's reader does. */
    static constexpr size_t readChunkBytes = 65536;
    /** What one write hands the pipe: the timeout then bounds a frame's progress, not its length. */
    static constexpr size_t writeChunkBytes = 1024 * 1024;

    const size_t maxPayloadBytes;
    std::function<void (juce::MemoryBlock&&)> onMessage;
    std::function<void()> onLost;
    juce::NamedPipe pipe;
    int timeoutMs = 0;
    std::mutex writeLock;
    std::atomic<bool> closed { false }, lostReported { false };

    bool open (const juce::String& name, int newTimeoutMs, bool createIt);
    void run() override;
    std::optional<juce::MemoryBlock> readFrame();
    bool readFully (void* destination, size_t size);
    bool writeFully (const void* source, size_t size);
    void reportLost();

    JUCE_DECLARE_NON_COPYABLE (FramedPipe)
};
