#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Creates hosted plug-in instances and settles their channel layout: stereo on the main
    buses with every other bus off, else mono, else refused with the texts users see.
    Runs on the thread that asks (the message thread in practice); holds no lock. */
class PluginLoader
{
public:
    explicit PluginLoader (juce::AudioPluginFormatManager& formats);

    struct Settings
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        bool monoProcessing = false;
        bool nonRealtime = false;
    };

    struct Result
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;  ///< why there is no instance
        juce::String notice; ///< set for a mono-only plug-in in stereo mode
    };

    /** A prepared instance with an accepted layout, or the error text. */
    Result create (const juce::PluginDescription& description, const Settings& settings) const;

private:
    juce::AudioPluginFormatManager& formats;
};
