/*
 * Speaks the worker's side of the framed pipe by hand, so that a test can also send bytes no
 * proper worker would. connect must succeed first; then readMessage hands out real requests, and
 * replies go out through writeMessage as proper frames or through writeRaw as they are. A frame is
 * a magic number and a payload size, both little-endian, then the payload.
 */
#include "RawPipeWorker.h"

#include "plugin/common/FramedPipe.h"
#include "plugin/common/WorkerProtocol.h"

namespace
{
/** Beyond anything the plug-in sends (a state and its numbers). */
constexpr juce::uint32 largestHonestFrame = 128 * 1024 * 1024;
} // namespace

bool RawPipeWorker::connect (const juce::String& commandLine, const juce::String& uniqueId)
{
    const auto prefix = "--" + uniqueId + ":";
    // With the id "abc", the text "--abc:pipe7 --x" yields the pipe name "pipe7".
    const auto name = commandLine.fromFirstOccurrenceOf (prefix, false, false).upToFirstOccurrenceOf (" ", false, false).trim();
    return name.isNotEmpty() && pipe.openExisting (name);
}

bool RawPipeWorker::readFully (void* destination, int size)
{
    auto* at = static_cast<char*> (destination);
    // A read may deliver part of what was asked for, so it repeats until all has arrived. The
    // timeout applies to each read, not to the whole.
    while (size > 0)
    {
        const int read = pipe.read (at, size, timeoutMs);
        if (read <= 0)
            return false;
        at += read;
        size -= read;
    }
    return true;
}

std::optional<juce::MemoryBlock> RawPipeWorker::readMessage()
{
    for (;;)
    {
        juce::uint32 header[2] = {};
        if (! readFully (header, (int) sizeof (header)) || juce::ByteOrder::littleEndianInt (&header[0]) != FramedPipe::magic)
            return std::nullopt;
        const auto size = juce::ByteOrder::littleEndianInt (&header[1]);
        // Checked before allocating, so a bad header cannot ask for gigabytes.
        if (size > largestHonestFrame)
            return std::nullopt;
        juce::MemoryBlock message ((size_t) size);
        if (! readFully (message.getData(), (int) size))
            return std::nullopt;
        using namespace WorkerProtocol;
        // A kill message ends reading just as a broken pipe does; start, ping and empty messages
        // are passed over unanswered.
        if (isSpecial (message, killMessage))
            return std::nullopt;
        if (size > 0 && ! isSpecial (message, startMessage) && ! isSpecial (message, pingMessage))
            return message;
    }
}

bool RawPipeWorker::writeMessage (const juce::MemoryBlock& message)
{
    // Header and payload are joined first so that they leave in one write.
    juce::MemoryOutputStream frame;
    frame.writeInt ((int) FramedPipe::magic);
    frame.writeInt ((int) message.getSize());
    frame.write (message.getData(), message.getSize());
    return writeRaw (frame.getData(), (int) frame.getDataSize());
}

bool RawPipeWorker::writeRaw (const void* data, int size)
{
    return pipe.write (data, size, timeoutMs) == size;
}

void RawPipeWorker::drainUntilClosed()
{
    // A ping's frame at a time: a longer read would wait for bytes that come once a second.
    char frame[FramedPipe::headerBytes + WorkerProtocol::specialMessageSize];
    while (pipe.read (frame, (int) sizeof (frame), timeoutMs) > 0)
    {
    }
}
