#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Reads a VST3 module's class list straight from its factory, without creating any plug-in
    instance. */
class Vst3ModuleProbe
{
public:
    /** Appends a description per usable audio-effect class; true when it appended any. */
    static bool probeVst3Module (const juce::String& identifier, juce::OwnedArray<juce::PluginDescription>& results);

    /** The binaries to open: the identifier itself when it is a file, else every module
        binary below the bundle folder. */
    static juce::StringArray collectModuleBinaries (const juce::String& identifier);

    /** The framework's two ids for a class: over the 16 signed bytes, and over the four
        32-bit words as this platform's SDK reads them. */
    static int deprecatedUidForClass (const char classId[16]) noexcept;
    static int uniqueIdForClass (const char classId[16]) noexcept;

    /** Names of the module entry points on this platform. */
    static const char* const initEntryName;
    static const char* const exitEntryName;
    static const char* const binaryPattern;
};
