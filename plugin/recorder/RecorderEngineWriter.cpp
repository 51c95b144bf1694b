// The "RecorderWriter" thread: paces the file by the clock, mixes the two sources and writes.
#include "RecorderEngine.h"

#include <cmath>

namespace
{
constexpr int busyWaitMs = 5;
constexpr int idleWaitMs = 50;
constexpr int cantCreateWaitMs = 50;
constexpr int peakAfterFrames = 960;
} // namespace

/** What only the writer thread touches: the open file, its block buffers and its counters. */
class RecorderEngine::Writer
{
public:
    explicit Writer (RecorderEngine& e) : engine (e)
    {
        for (auto* block : { &mix, &mic, &system })
            block->allocate ((size_t) framesPerBlock * 2, true);
        left.allocate ((size_t) framesPerBlock, true);
        right.allocate ((size_t) framesPerBlock, true);
    }

    ~Writer() { closeFile(); }

    /** One pass of the loop; returns how long to wait before the next. */
    int cycle()
    {
        if (! engine.recordingRequested)
        {
            finishFile();
            drain();
            return idleWaitMs;
        }
        if (file.isOpen() && openTake != engine.requestedTake.load())
            finishFile(); // a new recording began before this one's file was closed
        if (! file.isOpen() && ! openFile())
        {
            engine.dropRequest();
            drain();
            return cantCreateWaitMs;
        }
        writeDueBlocks();
        return busyWaitMs;
    }

private:
    RecorderEngine& engine;
    juce::HeapBlock<float, true> mix, mic, system, left, right;
    RecordingFile file;
    int openTake = 0;
    int blocksWritten = 0;
    double startMs = 0.0;
    double fileSeconds = 0.0;
    float currentPeak = 0.0f;
    int samplesSincePeak = 0;

    bool openFile()
    {
        openTake = engine.requestedTake.load();
        startMs = engine.recordStartMs.load();
        const auto folder = engine.getSettings().recordingFolder();
        if (! file.open (folder, juce::Time::getCurrentTime()))
            return false;

        blocksWritten = 0;
        fileSeconds = 0.0;
        currentPeak = 0.0f;
        samplesSincePeak = 0;
        {
            const juce::ScopedLock sl (engine.statsLock);
            engine.peaks.clear();
            engine.lastRecordingFile = file.getFile().getFullPathName();
        }
        engine.recordedSeconds = 0.0;
        engine.writerOpen = true;
        return true;
    }

    /** Writes what the clock says was recorded up to the stop, however far behind the writer
        fell, then closes the file: its length is the time the recording ran. */
    void finishFile()
    {
        if (file.isOpen())
        {
            const int due = (int) ((engine.recordStopMs.load() - startMs) / blockMs + 0.5) - blocksWritten;
            for (int i = 0; i < due; ++i)
                if (! writeBlock())
                    break;
        }
        closeFile();
    }

    void closeFile()
    {
        if (! file.isOpen() && ! engine.writerOpen)
            return;
        file.close();
        engine.lastDurationSeconds = fileSeconds;
        engine.writerOpen = false;
    }

    void drain()
    {
        engine.micFifo.read (mic, framesPerBlock, RecordingFile::sampleRate);
        engine.loopbackFifo.read (system, framesPerBlock, RecordingFile::sampleRate);
    }

    void writeDueBlocks()
    {
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        const int due = (int) (elapsedMs / blockMs + 0.5) - blocksWritten;
        for (int i = 0; i < std::min (due, maxBlocksPerCycle); ++i)
            if (! writeBlock())
                return;
    }

    bool writeBlock()
    {
        drain();
        mixBlock();
        if (! file.write (left, right, framesPerBlock))
        {
            // The disk is full or gone: the file keeps what reached it and the recording ends.
            engine.dropRequest();
            closeFile();
            return false;
        }
        ++blocksWritten;
        fileSeconds += framesPerBlock / RecordingFile::sampleRate;
        engine.recordedSeconds = fileSeconds;
        samplesSincePeak += framesPerBlock;
        // Every second block, that is once per framesPerPeak frames.
        if (samplesSincePeak >= peakAfterFrames)
        {
            const juce::ScopedLock sl (engine.statsLock);
            engine.peaks.push_back (currentPeak);
            currentPeak = 0.0f;
            samplesSincePeak = 0;
        }
        return true;
    }

    void mixBlock()
    {
        const bool withMic = engine.micActive, withSystem = engine.loopbackActive;
        const float micGain = engine.micGainLive, systemGain = engine.playerGainLive;
        for (int i = 0; i < framesPerBlock * 2; ++i)
        {
            float y = withSystem ? systemGain * system[i] : 0.0f;
            if (withMic)
                y += micGain * mic[i];
            y = std::isnan (y) ? 0.0f : juce::jlimit (-1.0f, 1.0f, y);
            currentPeak = std::max (currentPeak, std::abs (y));
            mix[i] = y;
        }
        for (int i = 0; i < framesPerBlock; ++i)
        {
            left[i] = mix[2 * i];
            right[i] = mix[2 * i + 1];
        }
    }
};

void RecorderEngine::run()
{
    Writer writer (*this);
    while (! threadShouldExit())
        wait (writer.cycle());
}
