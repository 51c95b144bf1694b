#pragma once

#include "IdentityResolver.h"
#include "SessionState.h"
#include "SlotAssembler.h"
#include "SlotHotkeys.h"
#include "PluginChangeSet.h"

#include <map>

/** The chain in the host's project: saving every slot with its plug-in's state, and
    restoring them, with placeholders for plug-ins this machine lacks and slot elements kept
    verbatim (a newer or foreign form) so that they go back into the project unchanged.
    The root-level values (mono switch, instance uid, display values) are the caller's.

    Threads: message thread only (a host's save or restore on another thread is moved
    there). Locks: saving holds the chain's structure lock, so no structural edit runs
    in the middle; each slot's fields are copied under the chain lock. */
class SessionPersistence
{
public:
    SessionPersistence (ChainModel& chain, SlotAssembler& assembler, IdentityResolver& resolver,
                        SlotHotkeys& hotkeys, LoadReport& report);

    /** How the plug-ins' states are taken: each asked now, or the ones taken by the last
        save again (all of them, or all but those that reported a change since). */
    enum class PluginStates
    {
        fresh,
        reuse,
        reuseUnchanged
    };

    /** The slot elements, kept ones before their anchors, appended to root. */
    void saveSlots (juce::XmlElement& root, PluginStates states = PluginStates::fresh);
    /** Any thread: the plug-in reported a change of its state. */
    void markPluginChanged (const juce::AudioProcessor* plugin) noexcept { changedPlugins.mark (plugin); }

    /** Replaces the chain (slots, placeholders, kept elements) with the state's, built whole
        before it takes the old chain's place; reports to ChainRestore.log and the missing
        report. The old slots go to the chain's retireSlots. */
    void restoreSlots (const juce::XmlElement& root);

    int getNumKeptSlots() const noexcept { return (int) keptSlots.size(); }

    /** One slot's element as a save writes it, its plug-in's state taken now; none for an
        index outside the chain. */
    std::unique_ptr<juce::XmlElement> saveSlot (int index);
    /** A slot made from such an element as a restore makes it (loaded with its state, or a
        placeholder), with the element's uid, ready to be put into the chain. */
    ChainSlot rebuildSlot (const juce::XmlElement& element);

private:
    struct KeptSlot
    {
        int anchorUid = 0;
        std::unique_ptr<juce::XmlElement> element;
    };

    ChainModel& chain;
    SlotAssembler& assembler;
    IdentityResolver& resolver;
    SlotHotkeys& hotkeys;
    LoadReport& report;
    std::vector<KeptSlot> keptSlots;
    PluginChangeSet changedPlugins;
    /** The states the last save took, by instance, valid while the chain's generation is
        cachedGeneration (an instance's address may be reused once it is gone). */
    std::map<const juce::AudioProcessor*, juce::String> cachedStates;
    int cachedGeneration = -1;

    using PendingKept = std::vector<std::shared_ptr<juce::XmlElement>>;

    SlotRecord snapshot (const ChainSlot& slot, bool mayReuse, std::map<const juce::AudioProcessor*, juce::String>& taken) const;
    /** Drops what the kept states may no longer reuse; whether any may be reused. */
    bool settleCache (PluginStates states);
    /** A slot for a record with a plug-in: loaded with its state, or a placeholder. */
    ChainSlot restoreRecord (const SlotRecord& record);
    /** A placeholder with the record's settings in place. */
    ChainSlot slotFromRecord (const SlotRecord& record);
    static void keepPending (PendingKept& pending, int anchorUid, std::vector<KeptSlot>& kept);
    void logEnd();
};
