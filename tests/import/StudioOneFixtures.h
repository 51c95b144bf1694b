#pragma once

#include <juce_core/juce_core.h>

/** Archives shaped like Studio One's exports, written by the tests themselves. */
namespace StudioOneFixtures
{
struct Entry
{
    juce::String name;
    juce::MemoryBlock data;
    bool deflate = true;
};

/** An XML entry as Studio One writes them: UTF-8 with a byte-order mark, deflated. */
Entry xmlEntry (const juce::String& name, const juce::String& xml);
/** A preset entry, stored. */
Entry presetEntry (const juce::String& name, const juce::MemoryBlock& data);

juce::File writeArchive (const juce::String& fileName, const std::vector<Entry>& entries);

/** A ".vstpreset": header, a component-state chunk, an empty controller chunk and the list. */
juce::MemoryBlock makeVstPreset (const juce::String& classId, const juce::MemoryBlock& componentState);

/** The component state of the gain fixture plug-in with its parameter at value. */
juce::MemoryBlock gainState (double value);

/** The gain fixture's class id as the SDK writes it into presets on this platform. */
extern const char* const gainClassId;
} // namespace StudioOneFixtures
