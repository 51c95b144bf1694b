#pragma once

#include <juce_core/juce_core.h>

/** Reads a saved Vintaro state in any of the forms people have at hand: the state's XML,
    the block the plug-in gives its host, that block as the framework's VST3 hosting keeps it,
    or a ".vstpreset" of Vintaro. The file is outside input: its size is capped and its XML
    read strictly. Throws CliError with one line when the file holds no state. */
class StateFileReader
{
public:
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;

    /** The state's root element ("VintaroState"). */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);
    /** The same state as the plug-in's own block, ready for setStateInformation. */
    static juce::MemoryBlock readAsBlock (const juce::File& file);
    /** The state in a file's bytes, or none. */
    static std::unique_ptr<juce::XmlElement> fromData (const juce::MemoryBlock& bytes);

private:
    static std::unique_ptr<juce::XmlElement> fromBytes (const juce::MemoryBlock& bytes, int depth);
    static std::unique_ptr<juce::XmlElement> fromPreset (const juce::MemoryBlock& bytes, int depth);
};
