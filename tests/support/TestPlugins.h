#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The fixture plug-ins the build makes, by bundle name ("VintaroTestGain", ...). */
namespace TestPlugins
{
/** The folder inside a ".vst3" bundle that holds this platform's binaries. */
extern const char* const archFolder;

/** The bundle folder. */
juce::File bundle (const juce::String& name);
/** What the framework's VST3 format loads: the bundle itself, or on Windows the binary in it. */
juce::File pluginFile (const juce::String& name);
/** Copies a fixture bundle into folder as "<asName>.vst3" (its binary renamed to match, as a
    real bundle's is) and returns what the framework's VST3 format loads from the copy. */
juce::File installCopy (const juce::String& name, const juce::File& folder, const juce::String& asName);
/** The description the framework reads from the bundle's first class. */
juce::PluginDescription describe (const juce::String& name);
/** A real VST 2 plug-in with the name the framework gives it (its file's) and its vendor: Debian's 3BandEQ from dpf-plugins-vst on
    Linux; on Windows, where none is packaged, the project's own VST 2 fixture. */
struct Vst2Plugin
{
    juce::File file;
    juce::String name, vendor;
};
Vst2Plugin vst2Plugin();

/** The built "Vintaro 1.2.vst3", the file to load it by, and the worker inside it. */
juce::File vintaroBundle();
juce::File vintaroPluginFile();
juce::File bundledWorker();

/** A VST3 component state wrapped as the framework's hosting keeps it. */
juce::MemoryBlock wrapForHost (const juce::MemoryBlock& componentState);
} // namespace TestPlugins
