/*
 * Carries the plug-in chain between live slots and XML. Saving copies a slot into a record with
 * snapshot and lets SessionState write it; restoring reads records, turns them into slots through
 * restoreRecord and slotFromRecord, and swaps the finished chain in. Two things outlive a call:
 * elements that could not become slots, written back beside their anchor slot, and the state texts
 * of the last save, which settleCache must check before any slot is visited. A plug-in that cannot
 * be loaded leaves a placeholder that is saved again with its settings and state text.
 */
#include "SessionPersistence.h"

#include "plugin/common/Base64Block.h"
#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/UiText.h"
#include "plugin/sandbox/SandboxWaitScope.h"

using UiText::str;

SessionPersistence::SessionPersistence (ChainModel& c, SlotAssembler& a, IdentityResolver& r, SlotHotkeys& h, LoadReport& l)
    : chain (c), assembler (a), resolver (r), hotkeys (h), report (l)
{
}

//============================================================================== saving
SlotRecord SessionPersistence::snapshot (const ChainSlot& slot, bool mayReuse,
                                         std::map<const juce::AudioProcessor*, juce::String>& taken) const
{
    // Copies the slot into a record that can be written without touching the slot again. A live
    // plug-in's state also goes into taken, which the caller may keep as the next cache.
    SlotRecord r;
    {
        // Held for the field copies and released before the plug-in is asked for its state, a call
        // of unknown length that would otherwise keep other users of this lock waiting.
        const juce::ScopedLock sl (chain.getChainLock());
        r.pluginPath = slot.pluginPath;
        r.pluginUid = slot.pluginUid;
        r.pluginName = slot.pluginName;
        r.slotUid = slot.slotUid;
        r.displayName = slot.displayName;
        r.extRampName = slot.extRampName;
        r.enabled = slot.enabled;
        r.fadeEnabled = slot.fadeEnabled;
        r.rampEngaged = slot.rampEngaged.load();
        r.rampNumber = slot.rampNumber;
        r.fadeInMs = slot.fadeInMs;
        r.fadeOutMs = slot.fadeOutMs;
        r.sandboxed = slot.sandboxed;
        r.macroTargets = slot.macroTargets;
        r.noteTrigger = slot.noteTrigger;
    }
    std::tie (r.startHotkey, r.stopHotkey) = hotkeys.read (slot);

    if (slot.instance != nullptr)
    {
        // With mayReuse false the lookup misses on purpose and the plug-in is asked. An instance
        // whose entry settleCache erased takes the same path.
        const auto cached = mayReuse ? cachedStates.find (slot.instance.get()) : cachedStates.end();
        if (cached != cachedStates.end())
        {
            r.pluginState = cached->second;
        }
        else
        {
            // Plug-ins give their state while they process, as in any host; the structure
            // lock held by the caller keeps the instance alive.
            juce::MemoryBlock state;
            slot.instance->getStateInformation (state);
            r.pluginState = state.toBase64Encoding();
        }
        // A reused text is entered too, or it would be absent from the map that replaces the cache
        // and the plug-in would be asked again next time.
        taken[slot.instance.get()] = r.pluginState;
        r.hasPluginState = true;
    }
    else if (slot.missing && slot.savedPluginState.isNotEmpty())
    {
        // The placeholder's text passes through undecoded, so a project saved while the plug-in is
        // missing still holds its state. Without such text hasPluginState stays false and the
        // attribute is left out.
        r.pluginState = slot.savedPluginState;
        r.hasPluginState = true;
    }
    return r;
}

// Reuse leaves the change marks alone, the other two modes use them up. Example: A reports a
// change; a reuse save still writes A's old text; the next reuseUnchanged save erases A's entry
// and asks A again, while B's text is taken from the cache, provided the generation has not moved.
bool SessionPersistence::settleCache (PluginStates states)
{
    const bool sameChain = cachedGeneration == chain.getGeneration();
    if (states == PluginStates::reuse)
        return sameChain; // reported changes wait for a refresh that takes them
    // The pointer is a map key here and is not dereferenced, so a mark left by a plug-in that no
    // longer exists just finds an entry to erase or none.
    const bool complete = changedPlugins.takeAll ([this] (const void* plugin) {
        cachedStates.erase (static_cast<const juce::AudioProcessor*> (plugin));
    });
    // If the set cannot name every changed plug-in, any entry may be stale, so the whole cache
    // goes. The result may still be true; the lookups then miss.
    if (! complete)
        cachedStates.clear();
    // A fresh save gets false although the marks are gone: it asks the live plug-ins anyway, and
    // the new texts cover those changes.
    return states == PluginStates::reuseUnchanged && sameChain;
}

void SessionPersistence::saveSlots (juce::XmlElement& root, PluginStates states)
{
    const juce::ScopedLock structure (chain.getStructureLock());
    // Sandboxes that do not answer in time together cost a save one wait: they give their
    // kept states.
    const SandboxWaitScope oneWait;
    // Settled before the first state is read, so a change reported during the loop stays marked
    // for a later save instead of being used up without its new state.
    const bool mayReuse = settleCache (states);
    std::map<const juce::AudioProcessor*, juce::String> taken;
    std::vector<bool> emitted (keptSlots.size(), false);
    for (int i = 0; i < chain.size(); ++i)
    {
        const auto& slot = chain.slotAt (i);
        // Elements with the same anchor come out in stored order, right before that slot. Example:
        // slots 5 and 7 with K1 and K2 anchored at 7 give 5, K1, K2, 7. The anchor is a uid, not
        // an index, so they follow the slot when it moves.
        for (size_t k = 0; k < keptSlots.size(); ++k)
        {
            if (! emitted[k] && keptSlots[k].anchorUid == slot.slotUid)
            {
                // root owns the children it is given, so it gets a copy and keptSlots keeps its
                // own for later saves.
                root.addChildElement (new juce::XmlElement (*keptSlots[k].element));
                emitted[k] = true;
            }
        }
        root.addChildElement (SessionState::writeSlot (snapshot (slot, mayReuse, taken)).release());
    }
    // Left over are elements with anchor 0, which stood after the last slot, and those whose
    // anchor slot has since left the chain.
    for (size_t k = 0; k < keptSlots.size(); ++k)
        if (! emitted[k])
            root.addChildElement (new juce::XmlElement (*keptSlots[k].element));
    // Replacing the map, not merging into it, drops the texts of instances that are gone. The
    // generation is read under the same structure lock as the loop, so it matches these texts.
    cachedStates = std::move (taken);
    cachedGeneration = chain.getGeneration();
}

std::unique_ptr<juce::XmlElement> SessionPersistence::saveSlot (int index)
{
    const juce::ScopedLock structure (chain.getStructureLock());
    if (! chain.isValidIndex (index))
        return {};
    const SandboxWaitScope oneWait;
    // A throwaway map: the cache and the change marks stay as the last full save left them.
    std::map<const juce::AudioProcessor*, juce::String> taken;
    return SessionState::writeSlot (snapshot (chain.slotAt (index), false, taken));
}

ChainSlot SessionPersistence::rebuildSlot (const juce::XmlElement& element)
{
    // The bare root carries no ramp times or hotkeys, so the slot's own values stand, and missing
    // times become 0 and 2000 ms.
    juce::XmlElement root (SessionState::rootTag);
    root.addChildElement (new juce::XmlElement (element));
    const auto records = SessionState::readRecords (root);
    if (records.empty())
        return {};
    const SandboxWaitScope oneWait;
    auto slot = restoreRecord (records.front());
    // Unlike restoreSlots, this does not compare the uid with other slots; keeping it unique in
    // the chain is up to the caller.
    slot.slotUid = records.front().slotUid;
    assembler.readySlot (slot);
    return slot;
}

//============================================================================== restoring
void SessionPersistence::restoreSlots (const juce::XmlElement& root)
{
    const auto records = SessionState::readRecords (root);
    report.missingReport.clear();
    report.missingFromPreset = false;
    DiagnosticLog::appendChainRestoreLog ("BEGIN " + juce::String ((int) records.size()) + str (UiText::logBeginSlots)
                                          + juce::String (resolver.getKnownTypeCount()) + str (UiText::logBeginTypes));

    // The state's uids stay; a slot without one (or with one taken twice) gets one that no
    // saved slot has.
    for (const auto& record : records)
        if (record.slotUid > 0)
            chain.reserveUid (record.slotUid);

    // The whole new chain is built first, with every plug-in loaded and its state in, while
    // the old one still plays; then it takes the old one's place in one step. Sandboxes that
    // are not ready within one wait for them all join as they become ready.
    const SandboxWaitScope oneWait;
    std::vector<ChainSlot> restored;
    std::vector<KeptSlot> kept;
    PendingKept pending;
    for (const auto& record : records)
    {
        // Without a path there is no plug-in to load. The element waits in pending until the uid
        // of the next real slot is settled.
        if (record.pluginPath.isEmpty())
        {
            pending.push_back (record.element);
            continue;
        }
        auto slot = restoreRecord (record);
        // Example: uids 3, 3 and 0 in that order leave 3 with the first slot and give the other
        // two new ones.
        const bool uidFree = record.slotUid > 0
                          && std::none_of (restored.begin(), restored.end(),
                                           [&] (const ChainSlot& other) { return other.slotUid == record.slotUid; });
        slot.slotUid = uidFree ? record.slotUid : chain.takeNextUid();
        // Comes after the uid is final, because saveSlots looks for the kept elements by exactly
        // this uid.
        keepPending (pending, slot.slotUid, kept);
        assembler.readySlot (slot);
        restored.push_back (std::move (slot));
    }
    keepPending (pending, 0, kept);

    // Changes together with the chain, since the new anchors name slots of the new chain.
    keptSlots = std::move (kept);
    chain.replaceAll (std::move (restored));
    logEnd();
}

ChainSlot SessionPersistence::restoreRecord (const SlotRecord& record)
{
    // A saved path is never resolved against the host's working folder.
    const juce::File file (juce::File::isAbsolutePath (record.pluginPath) ? record.pluginPath : juce::String());
    // Starts as a placeholder, so every failed way out below returns a slot that still holds the
    // record's settings and state.
    auto slot = slotFromRecord (record);
    if (! file.exists())
    {
        report.addMissing (ChainSlot::fallbackDisplayName ({}, record.pluginName, record.pluginPath));
        DiagnosticLog::appendChainRestoreLog ("GONE " + record.pluginPath + str (UiText::logGone));
        return slot;
    }

    report.pendingNotice.clear();
    if (const auto description = resolver.resolve (record.pluginPath, record.pluginUid, record.pluginName, true))
    {
        // The saved state goes in before the slot can be heard.
        juce::MemoryBlock state;
        // A text that does not decode counts as no state: the block is emptied of anything decoded
        // so far, and the plug-in is still loaded.
        if (! Base64Block::decode (record.pluginState, state))
            state.reset();
        // A sandbox still starting leaves the slot a placeholder with its state until it is ready.
        if (auto instance = assembler.createInstance (*description, record.sandboxed, state, &slot.launch))
        {
            // From here the instance is the source of the state, so the saved text is dropped. Uid
            // and name follow the resolved description, while the path stays as saved.
            slot.instance = std::move (instance);
            slot.missing = false;
            slot.savedPluginState.clear();
            slot.pluginUid = description->uniqueId;
            slot.pluginName = description->name;
            slot.displayName = ChainSlot::fallbackDisplayName (record.displayName, description->name, record.pluginPath);
        }
    }
    return slot;
}

ChainSlot SessionPersistence::slotFromRecord (const SlotRecord& record)
{
    // The slot's uid is not set here; restoreSlots and rebuildSlot fill it in.
    ChainSlot slot;
    slot.missing = true;
    slot.pluginPath = record.pluginPath;
    slot.pluginUid = record.pluginUid;
    slot.pluginName = record.pluginName;
    slot.displayName = ChainSlot::fallbackDisplayName (record.displayName, record.pluginName, record.pluginPath);
    slot.extRampName = record.extRampName;
    slot.savedPluginState = record.pluginState;
    slot.sandboxed = record.sandboxed;
    slot.enabled = record.enabled;
    slot.fadeEnabled = record.fadeEnabled;
    // An engaged ramp counts only with fading on: rampEngaged 1 with fadeEnabled 0 is restored as
    // not engaged.
    slot.rampEngaged = record.fadeEnabled && record.rampEngaged;
    slot.rampNumber = record.rampNumber; // checked once the whole chain is in
    slot.macroTargets = record.macroTargets;
    slot.noteTrigger = record.noteTrigger;
    slot.fadeInMs = ChainSlot::clampFadeMs (record.fadeInMs);
    slot.fadeOutMs = ChainSlot::clampFadeMs (record.fadeOutMs);
    // The saved ramp state holds from the first sample: no fade in or out on restore.
    const float share = slot.fadeEnabled && ! slot.rampEngaged.load() ? 0.0f : 1.0f;
    // Mix and ramp target get the same share, and a time of 0 leaves nothing to glide. Fading on
    // but not engaged gives 0; engaged, or fading off, gives 1.
    slot.currentMix = share;
    slot.requestRamp (share, 0.0);
    hotkeys.store (slot, record.startHotkey, record.stopHotkey);
    return slot;
}

void SessionPersistence::keepPending (PendingKept& pending, int anchorUid, std::vector<KeptSlot>& kept)
{
    if (pending.empty())
        return;

    for (auto& element : pending)
        kept.push_back ({ anchorUid, std::make_unique<juce::XmlElement> (*element) });
    DiagnosticLog::appendChainRestoreLog ("KEEP " + juce::String ((int) pending.size()) + str (UiText::logKeep)
                                          + juce::String (anchorUid));
    // Emptied so that the next slot anchors just the elements standing between it and this one.
    pending.clear();
}

void SessionPersistence::logEnd()
{
    auto end = str (UiText::logEndHead) + juce::String (chain.size()) + str (UiText::logEndMissing)
             + juce::String (report.missingReport.size()) + str (UiText::logEndKept) + juce::String ((int) keptSlots.size())
             + str (UiText::logEndTail);
    if (! report.missingReport.isEmpty())
        end << " [" << report.missingReport.joinIntoString (", ") << "]";
    DiagnosticLog::appendChainRestoreLog (end);
}
