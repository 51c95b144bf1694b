#pragma once

#include "ResamplingFifo.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The recorder's microphone: one capture device of the platform's type (RecorderAudioDevices),
    open only while recording, whose blocks go as stereo frames into a FIFO.

    Threads: open and close on the message thread; the device's audio thread pushes into the
    FIFO. close never waits on the device for long: a sound server that dies mid-recording can
    leave its ALSA plug-in deadlocked inside the device's stop, so the device is stopped on a
    thread of its own (DeviceCloseThreads, which keeps it past closeTimeoutMs) and, once close
    returns, never delivers into the FIFO again. */
class MicrophoneInput
{
public:
    static constexpr int closeTimeoutMs = 1000;

    explicit MicrophoneInput (ResamplingFifo& destination);
    ~MicrophoneInput();

    /** Opens the listed input device of this name (exact) with two input channels, at
        48000 Hz when it offers that, else at its first rate, with its default buffer size;
        false, with nothing open, when any of that fails. */
    bool open (const juce::String& deviceName);
    void close();
    bool isOpen() const noexcept { return device != nullptr; }

private:
    class Relay;
    ResamplingFifo& fifo;
    std::shared_ptr<Relay> relay;
    std::shared_ptr<juce::AudioIODeviceType> type;
    std::shared_ptr<juce::AudioIODevice> device;

    JUCE_DECLARE_NON_COPYABLE (MicrophoneInput)
};
