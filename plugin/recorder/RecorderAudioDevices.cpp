/*
 * Scans first, since JUCE lists names only after a scan, then drops case-sensitive repeats.
 */
#include "RecorderAudioDevices.h"

juce::StringArray RecorderAudioDevices::listInputNames (juce::AudioIODeviceType& type)
{
    type.scanForDevices();
    juce::StringArray names;
    for (const auto& name : type.getDeviceNames (true))
        names.addIfNotAlreadyThere (name, false);
    return names;
}
