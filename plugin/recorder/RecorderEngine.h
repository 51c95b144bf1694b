#pragma once

#include "LoopbackCapture.h"
#include "MicrophoneInput.h"
#include "RecorderSettings.h"
#include "RecordingFile.h"
#include "ResamplingFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

/** Records the microphone and the system sound into one stereo WAV file (48 kHz, 24 bits) and
    plays the newest recording back. One per process, in the process that owns the recorder.

    Threads: every public operation runs on the message thread. The microphone's device thread
    pushes into its FIFO (MicrophoneInput); the loopback capture thread pushes into its FIFO; the
    "RecorderWriter" thread (alive as long as the engine) paces the file by the clock, mixes and
    writes; the playback output device's thread runs the playback callback.
    Locks: settingsLock guards `settings` (saved while held); statsLock guards `peaks` and
    `lastRecordingFile`; each FIFO has its own. No lock is taken inside another. The flags
    shared between threads are atomics. */
class RecorderEngine : private juce::Thread,
                       private juce::AsyncUpdater
{
public:
    static constexpr int framesPerBlock = RecordingFile::framesPerBlock;
    static constexpr int maxBlocksPerCycle = 8;
    /** One peak value per this many frames (two blocks). */
    static constexpr int framesPerPeak = 1024;
    static constexpr double blockMs = 1000.0 * framesPerBlock / RecordingFile::sampleRate;

    enum PlayState { idle = 0, recording = 1, playing = 2, paused = 3 };

    /** Loads the settings, repairs the newest recording's lengths when its writing stopped
        halfway (RecordingFile::repairLengths) and starts the writer thread. */
    RecorderEngine();
    ~RecorderEngine() override;

    //============================================================================== recording
    /** Needs at least one source; does nothing while a recording runs. The file covers the
        time from this call on, however long the devices take to open: a source is silent in
        it until it delivers. */
    void startRecording();
    void stopRecording();
    bool isRecordingRequested() const noexcept { return recordingRequested.load(); }
    /** A file is open for the current recording. */
    bool isWriting() const noexcept { return writerOpen.load(); }

    /** Take effect at once, also in a running recording (the file goes on). */
    void setMicDevice (const juce::String& name);
    void setLoopbackDevice (const juce::String& endpointId);
    /** Clamped to 0..4. */
    void setMicGain (float gain);
    void setPlayerGain (float gain);
    void setRecordingDirectory (const juce::String& path);

    RecorderSettings getSettings() const;
    bool hasAnySource() const;

    std::vector<float> getPeaks() const;
    int getPeakCount() const;
    juce::String getLastRecordingFile() const;
    /** The running recording's length, or the last one's. */
    double getDurationSeconds() const;

    /** The microphones the platform lists, each name once. */
    static juce::StringArray listMicDevices();
    static juce::Array<LoopbackDeviceInfo> listLoopbackDevices() { return LoopbackCapture::listLoopbackDevices(); }
    /** The listed microphone closest to the default capture endpoint. */
    static juce::String chooseDefaultMic();
    /** The rule behind chooseDefaultMic: digital inputs (ADAT, S/PDIF) only when nothing else
        is listed; the default's name matched exactly, then by containment, ignoring case. */
    static juce::String chooseDefaultMic (const juce::StringArray& names, const juce::String& defaultName);

    bool isMicOpen() const noexcept { return microphone.isOpen(); }

    //============================================================================== playback
    /** Plays the newest recording (stopping a running one and waiting for its file to be
        complete), or resumes a paused playback. */
    void play();
    void pause();
    void stopPlayback();
    /** PlayState; a playback that reached the end becomes idle here. */
    int getPlayState();
    /** Seconds recorded, or the playback position. */
    double getDisplaySeconds();

private:
    /** Plays whatever playbackSource points to on the output device's thread. */
    class PlaybackDeviceCallback : public juce::AudioIODeviceCallback
    {
    public:
        explicit PlaybackDeviceCallback (RecorderEngine& e) : engine (e) {}
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData, int numOutputChannels,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override;
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;

    private:
        RecorderEngine& engine;
    };

    // Settings
    mutable juce::CriticalSection settingsLock;
    RecorderSettings settings;
    std::atomic<float> micGainLive { 1.0f }, playerGainLive { 1.0f };

    // Sources
    ResamplingFifo micFifo, loopbackFifo;
    std::atomic<bool> micActive { false }, loopbackActive { false };
    LoopbackCapture loopbackCapture;
    MicrophoneInput microphone { micFifo };

    // Recording, shared with the writer thread
    std::atomic<bool> recordingRequested { false }, writerOpen { false };
    /** Counts startRecording calls: a new one while the last file is still open starts a new file. */
    std::atomic<int> requestedTake { 0 };
    std::atomic<double> recordStartMs { 0.0 };
    /** When the running recording was stopped: the writer completes the file up to here. */
    std::atomic<double> recordStopMs { 0.0 };
    std::atomic<double> recordedSeconds { 0.0 }, lastDurationSeconds { 0.0 };
    mutable juce::CriticalSection statsLock;
    std::vector<float> peaks;
    juce::String lastRecordingFile;

    // Playback, message thread (playbackSource also read by the output device's thread)
    PlaybackDeviceCallback playbackCallback { *this };
    std::atomic<juce::AudioTransportSource*> playbackSource { nullptr };
    juce::AudioDeviceManager outputDevices;
    bool outputInitialised = false;
    juce::AudioTransportSource transport;
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    double pausedPosition = 0.0;
    int playState = idle;

    void loadSettings();
    void setGain (float RecorderSettings::*stored, std::atomic<float>& live, float gain);
    void saveSettingsLocked() const;
    void openMicDevice();
    void closeMicDevice();
    void startLoopback (const juce::String& endpointId);
    /** Writer thread: the file cannot be created or written; the recording ends and the
        message thread closes the sources. */
    void dropRequest();
    void handleAsyncUpdate() override;
    bool waitForFileClosed (int timeoutMs) const;
    void releasePlayback();
    void noticeEndOfPlayback();

    // Writer thread
    void run() override;
    class Writer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecorderEngine)
};
