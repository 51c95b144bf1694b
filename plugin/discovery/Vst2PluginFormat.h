#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The framework's VST 2 format, minus the binaries inside VST3 bundles: on Linux both kinds
    are ".so" files, and a VST3 module must not be examined a second time as a VST 2 one. */
class Vst2PluginFormat : public juce::VSTPluginFormat
{
public:
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath& path, bool recursive,
                                             bool allowAsync) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;

    static bool isInsideVst3Bundle (const juce::File& file);

    /** The hosting formats, in their order: VST 2 ("VST"), then VST3. */
    static void addHostingFormats (juce::AudioPluginFormatManager& formats);
};
