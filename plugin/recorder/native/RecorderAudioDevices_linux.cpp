#include "../RecorderAudioDevices.h"

std::unique_ptr<juce::AudioIODeviceType> RecorderAudioDevices::createInputDeviceType()
{
    // The PCM-device list, which holds the "default" and "pulse" devices of a desktop as
    // well as the cards themselves.
    return std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
}
