#pragma once

#include "IdentityResolver.h"
#include "SessionState.h"
#include "SlotAssembler.h"
#include "SlotHotkeys.h"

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

    /** The slot elements, kept ones before their anchors, appended to root. */
    void saveSlots (juce::XmlElement& root);

    /** Replaces the chain (slots, placeholders, kept elements) with the state's, built whole
        before it takes the old chain's place; reports to ChainRestore.log and the missing
        report. The old slots go to the chain's retireSlots. */
    void restoreSlots (const juce::XmlElement& root);

    int getNumKeptSlots() const noexcept { return (int) keptSlots.size(); }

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

    using PendingKept = std::vector<std::shared_ptr<juce::XmlElement>>;

    SlotRecord snapshot (const ChainSlot& slot) const;
    /** A slot for a record with a plug-in: loaded with its state, or a placeholder. */
    ChainSlot restoreRecord (const SlotRecord& record);
    /** A placeholder with the record's settings in place. */
    ChainSlot slotFromRecord (const SlotRecord& record);
    static void keepPending (PendingKept& pending, int anchorUid, std::vector<KeptSlot>& kept);
    void logEnd();
};
