/*
 * Creates JUCE's WASAPI device type in shared mode, and the caller owns the result.
 */
#include "../RecorderAudioDevices.h"

std::unique_ptr<juce::AudioIODeviceType> RecorderAudioDevices::createInputDeviceType()
{
    return std::unique_ptr<juce::AudioIODeviceType> (
        juce::AudioIODeviceType::createAudioIODeviceType_WASAPI (juce::WASAPIDeviceMode::shared));
}
