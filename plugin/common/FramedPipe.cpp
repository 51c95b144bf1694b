/*
 * Moves length-prefixed messages over a named pipe, with one reader thread and any number of
 * senders. create() or connect() opens the pipe and starts run(), which passes payloads from
 * readFrame() to onMessage until a read fails. Failures in both directions end in reportLost(),
 * and the closed and lostReported flags stop later sends. An open pipe must be closed before it is
 * opened again.
 */
#include "FramedPipe.h"

FramedPipe::FramedPipe (size_t maxBytes, std::function<void (juce::MemoryBlock&&)> messageHandler, std::function<void()> lostHandler)
    : juce::Thread ("Vintaro pipe reader"),
      maxPayloadBytes (maxBytes),
      onMessage (std::move (messageHandler)),
      onLost (std::move (lostHandler))
{
}

FramedPipe::~FramedPipe()
{
    close();
}

bool FramedPipe::create (const juce::String& name, int newTimeoutMs)
{
    return open (name, newTimeoutMs, true);
}

bool FramedPipe::connect (const juce::String& name, int newTimeoutMs)
{
    return open (name, newTimeoutMs, false);
}

bool FramedPipe::open (const juce::String& name, int newTimeoutMs, bool createIt)
{
    jassert (! isThreadRunning() && ! pipe.isOpen());
    timeoutMs = newTimeoutMs;
    // Must not exist when created: a pipe somebody prepared could be read by them.
    if (! (createIt ? pipe.createNewPipe (name, true) : pipe.openExisting (name)))
        return false;
    // Both flags are reset before the reader starts: a stale one would swallow its loss report.
    closed = false;
    lostReported = false;
    startThread();
    return true;
}

bool FramedPipe::isOpen() const
{
    return pipe.isOpen() && ! closed.load() && ! lostReported.load();
}

void FramedPipe::close()
{
    // Set before the pipe closes, so the read this interrupts is not reported as a loss.
    closed = true;
    signalThreadShouldExit();
    // Closing wakes a read in progress; it returns within moments.
    pipe.close();
    // On the reader thread, as when onLost calls this, waiting would mean waiting for itself.
    if (juce::Thread::getCurrentThreadId() != getThreadId())
        stopThread (10000);
}

//============================================================================== writing
bool FramedPipe::send (const void* data, size_t size)
{
    if (size > maxPayloadBytes)
        return false;

    // A 300-byte payload is preceded by 04 af 2b 71, then 2c 01 00 00.
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (magic), juce::ByteOrder::swapIfBigEndian ((juce::uint32) size) };
    bool written = false;
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        written = ! closed.load() && ! lostReported.load() && writeFully (header, sizeof (header)) && writeFully (data, size);
    }
    // A frame cut short leaves the peer reading the rest of it from the next one.
    if (! written)
        reportLost();
    return written;
}

bool FramedPipe::writeFully (const void* source, size_t size)
{
    auto* at = static_cast<const char*> (source);
    while (size > 0)
    {
        // A 2.5 MiB payload takes at least three writes, each with its own timeout; a short write
        // resumes where it stopped.
        const auto chunk = juce::jmin (size, writeChunkBytes);
        const int written = pipe.write (at, (int) chunk, timeoutMs);
        if (written <= 0)
            return false;
        at += written;
        size -= (size_t) written;
    }
    return true;
}

//============================================================================== reading
void FramedPipe::run()
{
    while (! threadShouldExit())
    {
        auto message = readFrame();
        if (! message.has_value())
        {
            // Also reached after close(), where the call does nothing.
            reportLost();
            return;
        }
        // A frame of no bytes carries no message, as in the framework's own reader.
        if (! message->isEmpty())
            onMessage (std::move (*message));
    }
}

std::optional<juce::MemoryBlock> FramedPipe::readFrame()
{
    juce::uint32 header[2] = {};
    // A wrong magic number ends reading; there is no search for the next frame.
    if (! readFully (header, sizeof (header)) || juce::ByteOrder::swapIfBigEndian (header[0]) != magic)
        return std::nullopt;

    // Checked before anything is allocated: a peer's word is not a reason to reserve gigabytes.
    const auto size = (size_t) juce::ByteOrder::swapIfBigEndian (header[1]);
    if (size > maxPayloadBytes)
        return std::nullopt;

    // Left uninitialised: the reads below fill every byte or the block is dropped.
    juce::MemoryBlock payload (size, false);
    for (size_t done = 0; done < size;)
    {
        if (threadShouldExit())
            return std::nullopt;
        // A 100000-byte payload is asked for as 65536 and then 34464 bytes, with an exit check
        // before each.
        const auto chunk = juce::jmin (size - done, readChunkBytes);
        if (! readFully (static_cast<char*> (payload.getData()) + done, chunk))
            return std::nullopt;
        done += chunk;
    }
    return payload;
}

bool FramedPipe::readFully (void* destination, size_t size)
{
    auto* at = static_cast<char*> (destination);
    while (size > 0)
    {
        const int read = pipe.read (at, (int) size, timeoutMs);
        // Zero counts as failure too, since the loop would make no progress on it.
        if (read <= 0)
            return false;
        at += read;
        size -= (size_t) read;
    }
    return true;
}

void FramedPipe::reportLost()
{
    // The reader and a sender can fail together; the exchange lets only the first reach onLost.
    if (closed.load() || lostReported.exchange (true))
        return;
    if (onLost != nullptr)
        onLost();
}
