#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The fixture plug-ins the build makes, by bundle name ("VintaroTestGain", ...). */
namespace TestPlugins
{
juce::File bundle (const juce::String& name);
/** The description the framework reads from the bundle's first class. */
juce::PluginDescription describe (const juce::String& name);
/** The built "Vintaro 1.2.vst3". */
juce::File vintaroBundle();
} // namespace TestPlugins
