#pragma once

#include "EditHistory.h"
#include "HostControls.h"
#include "InstanceState.h"
#include "SessionPersistence.h"
#include "SlotHotkeys.h"

class VintaroAudioProcessor;

/** What each of the user's edits of the chain records in the history, and the calls its step
    makes to put it back: the processor's own operations, for an edit of one slot's value;
    for slots added or removed, each slot saved with its plug-in's state and rebuilt as a
    restore rebuilds it, at the index it had; for the whole chain, a restore from state bytes.

    Usage: an operation of the processor keeps the scope one of these returns while it edits
    (const auto edit = edits.enabled (index);), or tells of an edit (added, removing). A scene's
    edits (its store, name, time, hotkey and note) tell of themselves: each is a step that
    puts that field of the scene back, and consecutive changes of one field of one scene merge
    as a drag does.

    Threads: message thread only. */
class UserEdits
{
public:
    struct Context
    {
        VintaroAudioProcessor& processor;
        EditHistory& history;
        ChainModel& chain;
        SessionPersistence& persistence;
        SlotHotkeys& hotkeys;
        HostControls& controls;
        InstanceState& instanceState;
        /** After a step changed the chain itself: latency told, the saved state due. */
        std::function<void()> chainChanged;
        std::function<void()> markDirty;
    };

    explicit UserEdits (Context context);

    using Scope = EditHistory::Scope;
    [[nodiscard]] Scope move (int from);
    [[nodiscard]] Scope enabled (int index);
    [[nodiscard]] Scope rename (int index);
    [[nodiscard]] Scope sandbox (int index);
    /** Arming with the ramp number and the engaged state: disarming gives the number back and
        ends the ramp, undoing it takes the number again and engages an engaged ramp. */
    [[nodiscard]] Scope arm (int index);
    [[nodiscard]] Scope fadeIn (int index);
    [[nodiscard]] Scope fadeOut (int index);
    [[nodiscard]] Scope rampNumber (int index);
    [[nodiscard]] Scope hotkey (int index, bool isStart);
    [[nodiscard]] Scope macroTargets (int slotUid);
    [[nodiscard]] Scope noteTrigger (int index);

    /** The slots from firstIndex on were just added. */
    void added (int firstIndex);
    /** The slot is about to be removed. */
    void removing (int index);
    void partnerChanged (const juce::String& key, const juce::String& before, const juce::String& after);

    juce::MemoryBlock saveChainState();
    void chainChange (const juce::String& name, const juce::MemoryBlock& before, const juce::MemoryBlock& after);

    /** Paths of the steps that the user's own operations have no setter for. */
    void setMacroTargets (int index, const std::vector<MacroTarget>& targets);
    void setNoteTrigger (int index, const NoteTrigger& trigger);

private:
    /** The numbered slots' uids and ramp numbers. */
    using RampNumbers = std::vector<std::pair<int, int>>;

    /** Slots taken out of the chain for a step, each with the index it had. */
    struct SavedSlot
    {
        int index = 0;
        std::shared_ptr<juce::XmlElement> element;
    };
    using SavedSlots = std::vector<SavedSlot>;

    Context ctx;

    RampNumbers rampNumbers() const;
    void setRampNumbers (const RampNumbers& numbers);
    SavedSlots takeOutSlots (const std::vector<int>& uids);
    void putBackSlots (const SavedSlots& saved);
    void replaceChain (const juce::MemoryBlock& state);
    void recordLearns();
    void recordSceneEdits();
};
