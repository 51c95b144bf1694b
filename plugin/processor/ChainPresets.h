#pragma once

#include <juce_core/juce_core.h>

/** The processor's side of chain presets: a preset is the session state without what is the
    instance's own (SessionState::chainOnly), read with the same strict reader and restored
    through the host's own restore, so a preset and a project are one format. Keeps the preset
    the chain last came from or went to, and whether the chain still is it: every save of
    the state is compared with the first one after that load or save.

    Threads: message thread only (the processor's saves run there). No locks. */
class ChainPresets
{
public:
    /** The chain in a preset (or in any saved state) file; none when the file holds none. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);
    /** The chain part of state, written as file; the chain is that preset from now on. */
    bool save (const juce::XmlElement& state, const juce::File& file);

    /** The chain was just replaced by the preset in file: the next save is its baseline. */
    void loaded (const juce::File& file);
    /** Every save of the state passes by here. */
    void stateSaved (const juce::XmlElement& state);

    /** The preset's name (its file name without extension), empty without one. */
    const juce::String& getName() const noexcept { return name; }
    /** Whether the chain differs from the preset; false without one. */
    bool isModified() const noexcept { return modified; }

private:
    juce::String name, baseline;
    bool awaitingBaseline = false, modified = false;

    static juce::String chainText (const juce::XmlElement& state);
};
