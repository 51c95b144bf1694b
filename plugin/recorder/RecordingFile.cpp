/*
 * Writes a recording as a WAV file and mends the lengths in its header when writing stopped early.
 * Blocks pass from open through write to close: floats become full-scale integers, the framework's
 * writer packs them, and a flush about once a second renews the header. A failed write drops the
 * writer and sends the file to repairLengths, which parses the header, checks that the file has
 * the recording format and trims it to whole frames. The static functions need no open recording.
 */
#include "RecordingFile.h"

#include <algorithm>

namespace
{
// About 0.11 seconds of sound, at 48000 frames of 6 bytes a second.
constexpr int streamBufferBytes = 32768;
/** A recording's header is 104 bytes; a foreign file's data chunk may come later. */
constexpr size_t headerSearchBytes = 4096;

juce::uint32 readLittleEndian32 (const juce::uint8* p)
{
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // not fit a signed int. The bytes 80 BB 00 00 give 48000.
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

juce::uint16 readLittleEndian16 (const juce::uint8* p)
{
    return (juce::uint16) (p[0] | (p[1] << 8));
}

/** What a WAV file's first bytes say about it. */
struct WavHeader
{
    juce::int64 dataStart = -1; // first byte of the "data" chunk's samples; -1: no RIFF WAVE with a data chunk
    juce::uint32 riffLength = 0, dataLength = 0;
    bool recordingFormat = false; // PCM, 2 channels, 48000 Hz, 24 bits, as recordings are written
};

bool isRecordingFormat (const juce::uint8* fmt, juce::int64 length)
{
    constexpr int pcm = 1, extensible = 0xFFFE;
    if (length < 16)
        return false;
    const int tag = readLittleEndian16 (fmt);
    // The extensible form names its sample format in the first two bytes of its sub-format.
    const bool isPcm = tag == pcm || (tag == extensible && length >= 40 && readLittleEndian16 (fmt + 24) == pcm);
    return isPcm && readLittleEndian16 (fmt + 2) == RecordingFile::numChannels
           && readLittleEndian32 (fmt + 4) == (juce::uint32) RecordingFile::sampleRate
           && readLittleEndian16 (fmt + 12) == RecordingFile::bytesPerFrame
           && readLittleEndian16 (fmt + 14) == RecordingFile::bitsPerSample;
}

// Walks the chunks from byte 12 until "data" turns up. A "fmt " chunk of 16 bytes at 12 puts the
// next chunk at 36; if that is "data", its samples start at 44.
WavHeader readHeader (const juce::MemoryBlock& head)
{
    WavHeader header;
    const auto* bytes = static_cast<const juce::uint8*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    if (size < 12 || memcmp (bytes, "RIFF", 4) != 0 || memcmp (bytes + 8, "WAVE", 4) != 0)
        return header;
    header.riffLength = readLittleEndian32 (bytes + 4);
    bool formatSeen = false;
    for (juce::int64 pos = 12; pos + 8 <= size;)
    {
        const auto chunkSize = (juce::int64) readLittleEndian32 (bytes + pos + 4);
        if (memcmp (bytes + pos, "fmt ", 4) == 0 && ! formatSeen)
        {
            formatSeen = true;
            // The format counts only when its whole chunk lies within the bytes read, so
            // isRecordingFormat cannot read past them.
            header.recordingFormat = pos + 8 + chunkSize <= size && isRecordingFormat (bytes + pos + 8, chunkSize);
        }
        else if (memcmp (bytes + pos, "data", 4) == 0)
        {
            header.dataStart = pos + 8;
            header.dataLength = (juce::uint32) chunkSize;
            return header;
        }
        // Chunks are padded to an even length: one of 3 bytes takes 8 + 3 + 1. The 64-bit position
        // cannot wrap on a huge size, which simply ends the loop.
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    return header;
}

/** Whether chunks follow the data from `from` and chain to the end of the file, as in a WAV
    file of another program that keeps tags or markers after its samples. The samples of a
    recording cut short by a crash do not look like that. */
bool chunksFollow (const juce::File& file, juce::int64 from, juce::int64 fileSize)
{
    constexpr int maxChunks = 64;
    juce::FileInputStream in (file);
    juce::uint8 chunk[8];
    juce::int64 pos = from;
    for (int n = 0; n < maxChunks && in.openedOk() && pos + 8 <= fileSize; ++n)
    {
        if (! in.setPosition (pos) || in.read (chunk, 8) != 8)
            return false;
        // A chunk name is four printable ASCII characters; sample bytes seldom pass this and also
        // chain exactly to the end of the file.
        if (! std::all_of (chunk, chunk + 4, [] (juce::uint8 c) { return c >= 0x20 && c < 0x7f; }))
            return false;
        const auto chunkSize = (juce::int64) readLittleEndian32 (chunk + 4);
        pos += 8 + chunkSize;
        // Tested before the pad byte is added, so a last chunk of odd length is accepted with or
        // without its padding.
        if (pos == fileSize)
            return true;
        pos += chunkSize & 1;
    }
    return pos == fileSize;
}

void toFullScaleInts (const float* in, int* out, int numFrames)
{
    // The product is formed in double because float would round 0x7fffffff up to 2^31, which
    // overflows an int. 1.0 gives 2147483647 and -1.0 gives -2147483647.
    for (int i = 0; i < numFrames; ++i)
        out[i] = juce::roundToInt (juce::jlimit (-1.0, 1.0, (double) in[i]) * (double) 0x7fffffff);
}

bool writeLittleEndian32At (juce::FileOutputStream& out, juce::int64 position, juce::uint32 value)
{
    return out.setPosition (position) && out.writeInt ((int) value);
}
} // namespace

RecordingFile::RecordingFile() : leftInts ((size_t) framesPerBlock), rightInts ((size_t) framesPerBlock) {}

RecordingFile::~RecordingFile()
{
    close();
}

juce::File RecordingFile::chooseFile (const juce::File& folder, juce::Time when)
{
    const auto stem = "rec_" + when.formatted ("%Y%m%d_%H%M%S");
    auto candidate = folder.getChildFile (stem + ".wav");
    for (int n = 2; candidate.exists(); ++n)
        candidate = folder.getChildFile (stem + "_" + juce::String (n) + ".wav");
    return candidate;
}

bool RecordingFile::open (const juce::File& folder, juce::Time when)
{
    // Finishes a recording still open before file is pointed at the new one.
    close();
    // The result is not needed here: without the folder the stream below fails to open.
    folder.createDirectory();
    // FileOutputStream appends to an existing file, so the name has to be an unused one.
    file = chooseFile (folder, when);

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
        return false;
    writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        // A failed createWriterFor leaves the stream with us. It is closed before the delete
        // because Windows does not delete an open file.
        stream.reset();
        file.deleteFile();
        return false;
    }
    stream.release(); // the writer owns it now
    framesSinceHeader = 0;
    return true;
}

bool RecordingFile::write (const float* left, const float* right, int numFrames)
{
    if (writer == nullptr)
        return false;
    // The writer takes full-scale integers; converting here keeps each block free of the
    // framework's per-call scratch allocations.
    if ((int) leftInts.size() < numFrames)
    {
        // Both buffers grow together and never shrink, so only a block larger than any before it
        // allocates.
        leftInts.resize ((size_t) numFrames);
        rightInts.resize ((size_t) numFrames);
    }
    toFullScaleInts (left, leftInts.data(), numFrames);
    toFullScaleInts (right, rightInts.data(), numFrames);
    const int* channels[] = { leftInts.data(), rightInts.data(), nullptr };
    if (! writer->write (channels, numFrames))
    {
        // The writer goes first: that closes its stream, and repairLengths then reopens the file
        // by name and sets the lengths from its real size.
        writer.reset();
        repairLengths (file);
        return false;
    }
    framesSinceHeader += numFrames;
    // With blocks of 512 frames this is reached at the 94th, after 48128 frames.
    if (framesSinceHeader >= (int) sampleRate)
    {
        writer->flush();
        framesSinceHeader = 0;
    }
    return true;
}

void RecordingFile::close()
{
    writer.reset();
}

bool RecordingFile::repairLengths (const juce::File& wavFile)
{
    juce::MemoryBlock head;
    {
        // The inner scope closes this stream before the file is opened for writing below.
        juce::FileInputStream in (wavFile);
        if (! in.openedOk())
            return false;
        in.readIntoMemoryBlock (head, headerSearchBytes);
    }
    const auto header = readHeader (head);
    const auto fileSize = wavFile.getSize();
    if (header.dataStart < 0 || ! header.recordingFormat || fileSize < header.dataStart)
        return false;
    // Bytes beyond the declared end are either samples the header had not yet counted or another
    // program's chunks. Only the first may be taken into the data.
    const auto declaredEnd = header.dataStart + header.dataLength;
    if (declaredEnd < fileSize && chunksFollow (wavFile, declaredEnd + (header.dataLength & 1), fileSize))
        return false;

    // With samples from byte 104 in a file of 1000 bytes, 896 bytes hold 149 whole frames, or 894
    // bytes. The file is cut to 998, the RIFF length becomes 990 and the data length 894. Frames
    // of 6 bytes keep the data even, so no pad byte is needed.
    const auto dataBytes = (fileSize - header.dataStart) / bytesPerFrame * bytesPerFrame;
    const auto newSize = header.dataStart + dataBytes;
    if (newSize > 0xffffffffLL)
        return false; // beyond what a plain RIFF header can describe
    if (newSize == fileSize && header.riffLength == (juce::uint32) (newSize - 8) && header.dataLength == (juce::uint32) dataBytes)
        return true; // complete: not touched

    // Opening keeps the existing contents; truncate cuts at the current position, hence
    // setPosition first.
    juce::FileOutputStream out (wavFile);
    if (! out.openedOk() || ! out.setPosition (newSize) || out.truncate().failed())
        return false;
    // The RIFF length leaves out the first 8 bytes of the file. The data length sits in the 4
    // bytes just before the samples.
    const bool ok = writeLittleEndian32At (out, 4, (juce::uint32) (newSize - 8))
                    && writeLittleEndian32At (out, header.dataStart - 4, (juce::uint32) dataBytes);
    out.flush();
    return ok && out.getStatus().wasOk();
}

juce::File RecordingFile::findNewest (const juce::File& folder)
{
    juce::File newest;
    juce::Time newestTime;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "rec_*.wav", juce::File::findFiles))
    {
        const auto time = entry.getModificationTime();
        // Equal times are settled by name: "_" sorts after ".", so the "_2" file wins over the
        // plain one of the same second.
        if (newest == juce::File() || time > newestTime
            || (time == newestTime && entry.getFile().getFileName() > newest.getFileName()))
        {
            newest = entry.getFile();
            newestTime = time;
        }
    }
    return newest;
}
