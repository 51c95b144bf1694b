#pragma once

#include "AudioRenderer.h"
#include "HostControls.h"
#include "HostStateExchange.h"
#include "LoadReport.h"
#include "SessionPersistence.h"
#include "SlotNameSync.h"

#include <functional>

/** The instance's whole state as the host's project holds it: the root's own values (mono
    switch, latency alignment, the floating window's look, the instance uid, the macros'
    values) around the slots SessionPersistence writes and reads. A save over
    SessionState::maxSavedStateBytes is refused, and the user told once until one fits again.

    Threads: message thread only (HostStateExchange moves the host's calls there). */
class InstanceState
{
public:
    struct Context
    {
        ChainModel& chain;
        SessionPersistence& persistence;
        AudioRenderer& renderer;
        HostControls& controls;
        SlotHotkeys& hotkeys;
        SlotNameSync& slotNames;
        LoadReport& report;
        std::atomic<bool>& monoProcessing;
        bool inSession;
        /** After the restored chain is in: retired slots released, latency told. */
        std::function<void()> afterChainReplaced;
        /** Posted after a restore: hotkeys registered without the restore waiting for their thread. */
        std::function<void (std::function<void()>)> post;
    };

    explicit InstanceState (Context context) : ctx (std::move (context)) {}

    /** False (destination empty) when the state is too large. */
    bool save (juce::MemoryBlock& destination, HostStateExchange::SaveKind kind);
    /** The state's element, as save wraps it. */
    std::unique_ptr<juce::XmlElement> make (SessionPersistence::PluginStates states);
    /** Adds the values others keep with the instance (the chain preset's) to every state
        made, once the rest of it is in. */
    std::function<void (juce::XmlElement&)> addValues;
    /** Told of every state save made (not those refused). */
    std::function<void (const juce::XmlElement&)> onSaved;
    /** Makes the instance's state the given one, the chain replaced whole. */
    void restore (const juce::XmlElement& root);

private:
    Context ctx;
    bool lastSaveRefused = false;

    void restoreDisplayValues (const juce::XmlElement& root);
};
