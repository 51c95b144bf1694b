#pragma once

#include "HostStateExchange.h"
#include "InstanceState.h"
#include "LoadReport.h"
#include "UserEdits.h"

#include <juce_core/juce_core.h>

/** The processor's side of chain presets. A preset is the session state without what is the
    instance's own (SessionState::chainOnly), read with the same strict reader and restored
    as the host's restores are, so a preset and a project are one format; a load is one edit
    of the user's, undone as one. Keeps the preset the chain last came from or went to, and
    whether the chain still is it: every save of the state is compared with the first one
    after that load or save.

    Threads: message thread only (the processor's saves run there). No locks. */
class ChainPresets
{
public:
    ChainPresets (InstanceState& state, UserEdits& edits, HostStateExchange& hostState, LoadReport& report);

    /** The chain in a preset (or in any saved state) file; none when the file holds none. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);

    /** The chain written as file; the chain is that preset from now on. */
    bool save (const juce::File& file);
    /** The chain replaced by the file's; false, changing nothing, when the file holds none. */
    bool load (const juce::File& file);

    /** The preset's name (its file name without extension), empty without one. */
    const juce::String& getName() const noexcept { return name; }
    /** Whether the chain differs from the preset; false without one. */
    bool isModified() const noexcept { return modified; }

private:
    InstanceState& state;
    UserEdits& edits;
    HostStateExchange& hostState;
    LoadReport& report;
    juce::String name, baseline;
    bool awaitingBaseline = false, modified = false;

    void stateSaved (const juce::XmlElement& saved);
    static juce::String chainText (const juce::XmlElement& saved);
};
