// Playing the newest recording through the default output device.
#include "RecorderEngine.h"

namespace
{
/** The writer closes a stopped recording within one cycle; a disk that stalls longer than
    this leaves the request to play unanswered rather than open a half-written file. */
constexpr int fileCloseTimeoutMs = 2000;
} // namespace

void RecorderEngine::play()
{
    // Clears the request, so the writer finishes the file that the wait below needs closed.
    if (recordingRequested)
        stopRecording();

    // The transport still has its source from before the pause, so no file is opened.
    // startRecording resets this state to idle.
    if (playState == paused)
    {
        transport.setPosition (pausedPosition);
        transport.start();
        playState = playing;
        return;
    }
    if (playState == playing)
        return;

    if (! waitForFileClosed (fileCloseTimeoutMs))
        return;
    const juce::File file (getLastRecordingFile());
    if (getLastRecordingFile().isEmpty() || ! file.existsAsFile())
        return;

    // The old readerSource refers to the old reader without owning it, so both are detached before
    // either is replaced.
    releasePlayback();
    reader.reset (wavFormat.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return;
    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.get(), false);
    // No read-ahead and no thread: the output callback reads the file itself. Given the file's
    // rate, the transport can resample, say from 48000 Hz to a 44100 Hz device.
    transport.setSource (readerSource.get(), 0, nullptr, reader->sampleRate, 2);

    if (! outputInitialised)
    {
        outputDevices.initialise (0, 2, nullptr, false, {}, nullptr);
        outputInitialised = true;
    }
    // Set before the callback is added, since adding it to a running device calls
    // audioDeviceAboutToStart, which prepares nothing while this is null.
    playbackSource = &transport;
    outputDevices.addAudioCallback (&playbackCallback);
    if (auto* device = outputDevices.getCurrentAudioDevice())
        transport.prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
    transport.start();
    playState = playing;
}

void RecorderEngine::pause()
{
    if (playState != playing)
        return;
    pausedPosition = transport.getCurrentPosition();
    transport.stop();
    playState = paused;
}

void RecorderEngine::stopPlayback()
{
    releasePlayback();
    playState = idle;
    pausedPosition = 0.0;
}

void RecorderEngine::noticeEndOfPlayback()
{
    // The transport stops by itself at the end of its source, while pause also leaves the playing
    // state, so this pair means the end was reached. It is noticed only when the state or the
    // seconds are asked for.
    if (playState == playing && ! transport.isPlaying())
    {
        releasePlayback();
        playState = idle;
        pausedPosition = 0.0;
    }
}

int RecorderEngine::getPlayState()
{
    if (recordingRequested)
        return recording;
    noticeEndOfPlayback();
    return playState;
}

double RecorderEngine::getDisplaySeconds()
{
    if (recordingRequested)
        return recordedSeconds;
    noticeEndOfPlayback();
    if (playState == playing)
        return transport.getCurrentPosition();
    return playState == paused ? pausedPosition : 0.0;
}

void RecorderEngine::releasePlayback()
{
    playbackSource = nullptr;
    // After this no playback callback runs: the device manager holds its callback lock.
    outputDevices.removeAudioCallback (&playbackCallback);
    transport.stop();
    // Raw pointers run from transport to readerSource to reader, so they are taken apart in that
    // order.
    transport.setSource (nullptr);
    readerSource.reset();
    reader.reset();
}

void RecorderEngine::PlaybackDeviceCallback::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                                                float* const* outputChannelData,
                                                                                int numOutputChannels, int numSamples,
                                                                                const juce::AudioIODeviceCallbackContext&)
{
    // Loaded once for the whole block, since releasePlayback may clear it meanwhile; the transport
    // it points to is a member of the engine and still exists.
    if (auto* source = engine.playbackSource.load())
    {
        // Wraps the device's own channel arrays, so the transport writes straight into the output.
        juce::AudioBuffer<float> buffer (outputChannelData, numOutputChannels, numSamples);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, numSamples));
        return;
    }
    for (int ch = 0; ch < numOutputChannels; ++ch)
        if (outputChannelData[ch] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[ch], numSamples);
}

void RecorderEngine::PlaybackDeviceCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Also runs when the device restarts, perhaps with another buffer size or rate.
    if (auto* source = engine.playbackSource.load())
        source->prepareToPlay (device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
}

void RecorderEngine::PlaybackDeviceCallback::audioDeviceStopped()
{
    if (auto* source = engine.playbackSource.load())
        source->releaseResources();
}
