#pragma once

#include <juce_core/juce_core.h>

/** The names the user gave ramp buttons, by ramp key (compared ignoring case), as kept in
    SlotNames.xml: one attribute "ramp_" + the key with ":" as "_" per named ramp. Message
    thread. */
class RampSlotNames
{
public:
    static constexpr size_t maxFileBytes = 1024 * 1024;

    static juce::File getFile();

    /** Reads the file; missing, unreadable or foreign files give no names. */
    void load();
    /** Writes every non-empty name; a failed write is ignored. */
    void save() const;

    juce::String get (const juce::String& key) const { return names.getValue (key, {}); }
    bool contains (const juce::String& key) const { return names.containsKey (key); }
    void set (const juce::String& key, const juce::String& name) { names.set (key, name); }
    void remove (const juce::String& key) { names.remove (juce::StringRef (key)); }
    juce::StringArray keys() const { return names.getAllKeys(); }

private:
    juce::StringPairArray names { true };
};
