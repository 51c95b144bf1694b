#pragma once

#include "HostStateExchange.h"
#include "InstanceState.h"
#include "LoadReport.h"
#include "UserEdits.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor's side of chain presets. A preset is the session state without what is the
    instance's own (SessionState::chainOnly), read with the same strict reader and restored
    as the host's restores are, so a preset and a project are one format; a load is one edit
    of the user's, undone as one. A preset's plug-in whose saved file is not on this machine
    (written on another one, or on the other platform) is taken from wherever the known list
    has it. Keeps the preset the chain last came from or went to, and whether the chain
    still is it: every save of the state is compared with the first one after that load or
    save.

    The project keeps the preset too: every state made carries the preset's name and a digest
    of the chain as it was loaded or saved, and a host's restore takes them back, so a
    reopened project shows its preset, marked while its chain differs. A digest rather than
    the file's path: the mark means "changed since it came from the preset", which a file
    edited, moved or missing since (another machine) cannot tell, and the plug-ins' states as
    they give them back need not be the file's bytes anyway.

    Threads: message thread only (the processor's saves run there). No locks. */
class ChainPresets
{
public:
    static constexpr const char* nameAttribute = "chainPresetName";
    static constexpr const char* digestAttribute = "chainPresetDigest";

    ChainPresets (InstanceState& state, UserEdits& edits, HostStateExchange& hostState, LoadReport& report,
                  const juce::KnownPluginList& knownPlugins);

    /** The chain in a preset (or in any saved state) file; none when the file holds none. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** The chain written as file; the chain is that preset from now on. */
    bool save (const juce::File& file);
    /** The chain replaced by the file's; false, changing nothing, when the file holds none. */
    bool load (const juce::File& file);
    /** After a host's restore of root: its preset, or none when it names none. */
    void restored (const juce::XmlElement& root);

    /** The preset's name (its file name without extension), empty without one. */
    const juce::String& getName() const noexcept { return name; }
    /** Whether the chain differs from the preset; false without one. */
    bool isModified() const noexcept { return modified; }

private:
    InstanceState& state;
    UserEdits& edits;
    HostStateExchange& hostState;
    LoadReport& report;
    const juce::KnownPluginList& knownPlugins;
    juce::String name;
    /** The digest of the chain as the preset has it: of the first state made after a load,
        or of the state saved as the preset. */
    juce::String baseline;
    bool awaitingBaseline = false, modified = false;

    void stateSaved (const juce::XmlElement& saved);
    /** Into every state made, once the rest of it is in. */
    void addValues (juce::XmlElement& root);
    /** Slots whose file is not here get the path of the same plug-in in the known list. */
    void findPlugins (juce::XmlElement& preset) const;
    static juce::String digestOf (const juce::XmlElement& saved);
};
