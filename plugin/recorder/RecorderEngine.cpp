#include "RecorderEngine.h"

#include "RecorderAudioDevices.h"

namespace
{
constexpr int writerStopTimeoutMs = 3000;
} // namespace

RecorderEngine::RecorderEngine() : juce::Thread ("RecorderWriter")
{
    loadSettings();
    // A host that died while recording left the newest file with the lengths its header had at
    // the last update (up to a second less than the file holds, and maybe half a frame more).
    RecordingFile::repairLengths (RecordingFile::findNewest (getSettings().recordingFolder()));
    {
        const juce::ScopedLock sl (settingsLock);
        micGainLive = settings.micGain;
        playerGainLive = settings.playerGain;
    }
    startThread();
}

RecorderEngine::~RecorderEngine()
{
    recordingRequested = false;
    stopThread (writerStopTimeoutMs);
    cancelPendingUpdate();
    closeMicDevice();
    loopbackCapture.stop();
    releasePlayback();
    outputDevices.closeAudioDevice();
}

//============================================================================== settings
void RecorderEngine::loadSettings()
{
    const juce::ScopedLock sl (settingsLock);
    if (auto read = RecorderSettings::read (RecorderSettings::getFile()))
        settings = *read;
    else
        settings.recordingDirectory = RecorderSettings::defaultRecordingDirectory().getFullPathName();

    if (! settings.sourcesConfigured)
    {
        if (settings.micDevice.isEmpty())
            settings.micDevice = chooseDefaultMic();
        if (settings.loopbackDevice.isEmpty())
            settings.loopbackDevice = LoopbackCapture::defaultRenderEndpointId();
        settings.sourcesConfigured = true;
        settings.seedVersion = RecorderSettings::currentSeedVersion;
        saveSettingsLocked();
    }
    else if (settings.seedVersion < RecorderSettings::currentSeedVersion)
    {
        const auto mic = chooseDefaultMic();
        if (mic.isNotEmpty())
            settings.micDevice = mic;
        settings.micGain = settings.playerGain = 1.0f;
        settings.seedVersion = RecorderSettings::currentSeedVersion;
        saveSettingsLocked();
    }
}

void RecorderEngine::saveSettingsLocked() const
{
    // A folder that cannot be written keeps the settings in memory only.
    settings.write (RecorderSettings::getFile());
}

void RecorderEngine::setMicDevice (const juce::String& name)
{
    {
        const juce::ScopedLock sl (settingsLock);
        settings.micDevice = name;
        settings.sourcesConfigured = true;
        settings.seedVersion = RecorderSettings::currentSeedVersion;
        saveSettingsLocked();
    }
    // Only a running recording switches live: a stopped one whose file is still being closed
    // must not get a device that nothing would close again.
    if (! recordingRequested)
    {
        micActive = false;
        return;
    }
    closeMicDevice();
    micActive = name.isNotEmpty();
    if (micActive)
        openMicDevice();
}

void RecorderEngine::setLoopbackDevice (const juce::String& endpointId)
{
    {
        const juce::ScopedLock sl (settingsLock);
        settings.loopbackDevice = endpointId;
        settings.sourcesConfigured = true;
        saveSettingsLocked();
    }
    if (! recordingRequested)
    {
        loopbackActive = false;
        return;
    }
    loopbackCapture.stop();
    loopbackActive = endpointId.isNotEmpty();
    if (loopbackActive)
        startLoopback (endpointId);
}

void RecorderEngine::setMicGain (float gain) { setGain (&RecorderSettings::micGain, micGainLive, gain); }
void RecorderEngine::setPlayerGain (float gain) { setGain (&RecorderSettings::playerGain, playerGainLive, gain); }

void RecorderEngine::setGain (float RecorderSettings::*stored, std::atomic<float>& live, float gain)
{
    const auto g = RecorderSettings::clampGain (gain);
    {
        const juce::ScopedLock sl (settingsLock);
        settings.*stored = g;
        saveSettingsLocked();
    }
    live = g;
}

void RecorderEngine::setRecordingDirectory (const juce::String& path)
{
    const juce::ScopedLock sl (settingsLock);
    settings.recordingDirectory = path;
    saveSettingsLocked();
}

RecorderSettings RecorderEngine::getSettings() const
{
    const juce::ScopedLock sl (settingsLock);
    return settings;
}

bool RecorderEngine::hasAnySource() const
{
    const juce::ScopedLock sl (settingsLock);
    return settings.micDevice.isNotEmpty() || settings.loopbackDevice.isNotEmpty();
}

std::vector<float> RecorderEngine::getPeaks() const
{
    const juce::ScopedLock sl (statsLock);
    return peaks;
}

int RecorderEngine::getPeakCount() const
{
    const juce::ScopedLock sl (statsLock);
    return (int) peaks.size();
}

juce::String RecorderEngine::getLastRecordingFile() const
{
    const juce::ScopedLock sl (statsLock);
    return lastRecordingFile;
}

double RecorderEngine::getDurationSeconds() const
{
    return recordingRequested ? recordedSeconds.load() : lastDurationSeconds.load();
}

//============================================================================== devices
juce::StringArray RecorderEngine::listMicDevices()
{
    auto type = RecorderAudioDevices::createInputDeviceType();
    return type != nullptr ? RecorderAudioDevices::listInputNames (*type) : juce::StringArray();
}

juce::String RecorderEngine::chooseDefaultMic()
{
    const auto names = listMicDevices();
    if (names.isEmpty())
        return {};
    return chooseDefaultMic (names, LoopbackCapture::defaultCaptureEndpointName());
}

juce::String RecorderEngine::chooseDefaultMic (const juce::StringArray& names, const juce::String& defaultName)
{
    juce::StringArray filtered;
    for (const auto& n : names)
        if (! n.containsIgnoreCase ("ADAT") && ! n.containsIgnoreCase ("S/PDIF") && ! n.containsIgnoreCase ("SPDIF"))
            filtered.add (n);
    if (filtered.isEmpty())
        filtered = names;
    if (filtered.isEmpty())
        return {};
    if (defaultName.isEmpty())
        return filtered[0];

    for (const auto& n : filtered)
        if (n.equalsIgnoreCase (defaultName))
            return n;
    for (const auto& n : filtered)
        if (n.containsIgnoreCase (defaultName) || defaultName.containsIgnoreCase (n))
            return n;
    return filtered[0];
}

void RecorderEngine::openMicDevice()
{
    // A microphone that is gone or refuses to open leaves its part of the mix silent.
    microphone.open (getSettings().micDevice);
}

void RecorderEngine::closeMicDevice()
{
    microphone.close();
}

void RecorderEngine::startLoopback (const juce::String& endpointId)
{
    loopbackCapture.start (endpointId, [this] (const float* samples, int frames, int channels, double rate) {
        loopbackFifo.push (samples, frames, channels, rate);
    });
}

//============================================================================== recording
void RecorderEngine::startRecording()
{
    // The recording runs from the click. Opening the microphone can hold this thread for
    // seconds (the device opens only once it has delivered a first block, late from a source
    // that was asleep or on a busy machine); the file is written from the click on all the
    // same, silent where a source has not yet delivered.
    const auto clickedMs = juce::Time::getMillisecondCounterHiRes();
    if (recordingRequested || ! hasAnySource())
        return;

    releasePlayback();
    playState = idle;
    pausedPosition = 0.0;

    {
        const juce::ScopedLock sl (statsLock);
        peaks.clear();
    }
    recordedSeconds = 0.0;
    lastDurationSeconds = 0.0;

    const auto current = getSettings();
    // Both sources are closed: what they left from before has no place in this recording.
    micFifo.clear();
    loopbackFifo.clear();
    micActive = current.micDevice.isNotEmpty();
    loopbackActive = current.loopbackDevice.isNotEmpty();

    // The writer opens the file and keeps pace with the clock while the sources open.
    recordStartMs = clickedMs;
    ++requestedTake;
    recordingRequested = true;
    notify();

    if (micActive)
        openMicDevice();
    if (loopbackActive)
        startLoopback (current.loopbackDevice);
}

void RecorderEngine::stopRecording()
{
    if (! recordingRequested)
        return;
    recordStopMs = juce::Time::getMillisecondCounterHiRes();
    recordingRequested = false;
    notify(); // the writer completes and closes the file at once rather than after its next wait
    closeMicDevice();
    loopbackCapture.stop();
    micActive = false;
    loopbackActive = false;
}

void RecorderEngine::dropRequest()
{
    recordingRequested = false;
    triggerAsyncUpdate();
}

void RecorderEngine::handleAsyncUpdate()
{
    // A microphone left open would keep the system's "in use" indicator on.
    if (! recordingRequested)
    {
        closeMicDevice();
        loopbackCapture.stop();
        micActive = false;
        loopbackActive = false;
    }
}

bool RecorderEngine::waitForFileClosed (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (writerOpen)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
