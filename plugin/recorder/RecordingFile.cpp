#include "RecordingFile.h"

namespace
{
constexpr int streamBufferBytes = 32768;

juce::uint32 readLittleEndian32 (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

/** Offset of the first byte of the "data" chunk's samples; -1 when the header is not that of
    a RIFF WAVE file with a data chunk in its first bytes. */
juce::int64 findDataStart (const juce::MemoryBlock& head)
{
    const auto* bytes = static_cast<const juce::uint8*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    if (size < 12 || memcmp (bytes, "RIFF", 4) != 0 || memcmp (bytes + 8, "WAVE", 4) != 0)
        return -1;
    for (juce::int64 pos = 12; pos + 8 <= size;)
    {
        const auto chunkSize = (juce::int64) readLittleEndian32 (bytes + pos + 4);
        if (memcmp (bytes + pos, "data", 4) == 0)
            return pos + 8;
        pos += 8 + chunkSize + (chunkSize & 1);
    }
    return -1;
}

void toFullScaleInts (const float* in, int* out, int numFrames)
{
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
    close();
    folder.createDirectory();
    file = chooseFile (folder, when);

    auto stream = std::make_unique<juce::FileOutputStream> (file, streamBufferBytes);
    if (! stream->openedOk())
        return false;
    writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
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
        leftInts.resize ((size_t) numFrames);
        rightInts.resize ((size_t) numFrames);
    }
    toFullScaleInts (left, leftInts.data(), numFrames);
    toFullScaleInts (right, rightInts.data(), numFrames);
    const int* channels[] = { leftInts.data(), rightInts.data(), nullptr };
    if (! writer->write (channels, numFrames))
    {
        writer.reset();
        repairLengths (file);
        return false;
    }
    framesSinceHeader += numFrames;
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
        juce::FileInputStream in (wavFile);
        if (! in.openedOk())
            return false;
        in.readIntoMemoryBlock (head, 4096);
    }
    const auto dataStart = findDataStart (head);
    const auto fileSize = wavFile.getSize();
    if (dataStart < 0 || fileSize < dataStart)
        return false;

    const auto dataBytes = (fileSize - dataStart) / bytesPerFrame * bytesPerFrame;
    const auto newSize = dataStart + dataBytes;
    if (newSize > 0xffffffffLL)
        return false; // beyond what a plain RIFF header can describe

    juce::FileOutputStream out (wavFile);
    if (! out.openedOk() || ! out.setPosition (newSize) || out.truncate().failed())
        return false;
    const bool ok = writeLittleEndian32At (out, 4, (juce::uint32) (newSize - 8))
                    && writeLittleEndian32At (out, dataStart - 4, (juce::uint32) dataBytes);
    out.flush();
    return ok && out.getStatus().wasOk();
}
