#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** One recording being written: a new WAV file, 48000 Hz, 2 channels, 24 bits. Its header is
    brought up to date every second, so a host that dies mid-recording leaves a playable file,
    and a write that fails (a full disk) leaves the file valid with every frame that reached
    it. An earlier recording is never opened for writing. Used by one thread at a time (the
    recorder's writer thread). */
class RecordingFile
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int numChannels = 2;
    static constexpr int bitsPerSample = 24;
    static constexpr int bytesPerFrame = numChannels * bitsPerSample / 8;

    /** Room for a block of this many frames is made up front. */
    static constexpr int framesPerBlock = 512;

    RecordingFile();
    ~RecordingFile();

    /** "rec_" + the local time as YYYYMMDD_HHMMSS + ".wav" in folder; when a file of that name
        exists (two recordings in one second), "_2", "_3" and so on before the extension. */
    static juce::File chooseFile (const juce::File& folder, juce::Time when);

    /** Creates the folder if needed and a new file in it; false when nothing can be written. */
    bool open (const juce::File& folder, juce::Time when);

    /** Appends frames; false when the write failed, after which the file is closed and its
        lengths fit what it holds. */
    bool write (const float* left, const float* right, int numFrames);

    /** Completes the header and closes the file. */
    void close();

    bool isOpen() const noexcept { return writer != nullptr; }
    const juce::File& getFile() const noexcept { return file; }

    /** Cuts a WAV file whose writing stopped halfway (a full disk, a host that died) to whole
        frames and makes its RIFF and data lengths fit what it holds; a file whose lengths
        already fit is not touched. False, with the file left alone, when it is no WAV file in
        the format this class writes. */
    static bool repairLengths (const juce::File& wavFile);

    /** The recording ("rec_*.wav") in folder written last, or none. */
    static juce::File findNewest (const juce::File& folder);

private:
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File file;
    int framesSinceHeader = 0;
    std::vector<int> leftInts, rightInts;

    JUCE_DECLARE_NON_COPYABLE (RecordingFile)
};
