#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The audio device type the recorder's microphone is opened through: Windows Audio in
    shared mode on Windows, ALSA elsewhere (through the sound server's ALSA plug-in where that
    is the default device). Message thread. */
class RecorderAudioDevices
{
public:
    /** A fresh device type, not yet scanned; null when the platform has none. */
    static std::unique_ptr<juce::AudioIODeviceType> createInputDeviceType();

    /** The type's input device names after a scan, each name once, in the order listed. */
    static juce::StringArray listInputNames (juce::AudioIODeviceType& type);
};
