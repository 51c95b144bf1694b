/*
 * Turns edits of the chain into history steps that can be undone and redone. For one slot's value,
 * a method hands the history a getter and a setter and returns a scope that the caller holds while
 * it edits. Learnt targets, learnt notes and scene edits arrive through callbacks set in the
 * constructor, while added and removed slots are kept as saved elements that the undo and redo of
 * a step share. Steps run later through references to the processor and its parts, so those must
 * outlive the history's steps.
 */
#include "UserEdits.h"

#include "VintaroAudioProcessor.h"
#include "plugin/common/UiText.h"

#include <tuple>

using UiText::str;

namespace
{
// The name is also part of the merge key in recordSceneEdits, so two fields with the same text
// would merge into one step.
juce::String sceneEditName (SceneControl::Field field)
{
    using Field = SceneControl::Field;
    switch (field)
    {
        case Field::stored: return str (UiText::editStoreScene);
        case Field::name: return str (UiText::editSceneName);
        case Field::transition: return str (UiText::editSceneTime);
        case Field::hotkey: return str (UiText::editSceneHotkey);
        case Field::note: return str (UiText::editSceneNote);
    }
    return {};
}
} // namespace

UserEdits::UserEdits (Context context) : ctx (std::move (context))
{
    // The callbacks set here capture this object, so it has to stay at its address for as long as
    // they can be called.
    recordLearns();
    recordSceneEdits();
}

//============================================================================== one slot's values
UserEdits::Scope UserEdits::move (int from)
{
    // The recorded value is the slot's own index, so the setter receives where the slot is and
    // where it should go: for a slot moved from 1 to 3, putting it back is moveSlot (3, 1).
    return ctx.history.slotEdit (from, str (UiText::editMove), [] (int i) { return i; },
                                 [this] (int i, int to) { ctx.processor.moveSlot (i, to); });
}

UserEdits::Scope UserEdits::enabled (int index)
{
    // Capturing p by reference binds to the processor, not to this local name, so the lambdas stay
    // usable after the method returns.
    auto& p = ctx.processor;
    return ctx.history.slotEdit (index, str (UiText::editSwitch), [&p] (int i) { return p.isSlotEnabled (i); },
                                 [&p] (int i, bool on) { p.setSlotEnabled (i, on); });
}

UserEdits::Scope UserEdits::rename (int index)
{
    auto& p = ctx.processor;
    return ctx.history.slotEdit (index, str (UiText::editRename), [&p] (int i) { return p.getSlotDisplayName (i); },
                                 [&p] (int i, const juce::String& name) { p.setSlotDisplayName (i, name); });
}

UserEdits::Scope UserEdits::sandbox (int index)
{
    auto& p = ctx.processor;
    return ctx.history.slotEdit (index, str (UiText::editSandbox), [&p] (int i) { return p.isSlotSandboxChosen (i); },
                                 [&p] (int i, bool on) { p.setSlotSandboxed (i, on); });
}

UserEdits::Scope UserEdits::arm (int index)
{
    // Switching the fade changes the ramp number and ends an engaged ramp: both come back.
    auto& p = ctx.processor;
    return ctx.history.slotEdit (
        index, str (UiText::editArm),
        [&p] (int i) { return std::make_tuple (p.isSlotFadeEnabled (i), p.getSlotRampNumber (i), p.isSlotRampEngaged (i)); },
        [&p] (int i, const std::tuple<bool, int, bool>& armed) {
            // The fade is switched first because that changes the number and ends the ramp; the
            // other two are then laid over it. With {true, 5, true} the fade goes on, the slot
            // takes number 5 and its ramp engages; with {false, 0, false} only the fade is
            // switched.
            const auto& [on, number, engaged] = armed;
            p.setSlotFadeEnabled (i, on);
            if (number > 0)
                p.setSlotRampNumber (i, number);
            if (engaged)
                p.setRampEngagedByKey (p.getSlotKey (i), true); // this slot alone: its partner was not touched
        });
}

UserEdits::Scope UserEdits::fadeIn (int index)
{
    auto& p = ctx.processor;
    return ctx.history.slotEdit (index, str (UiText::editFadeIn), [&p] (int i) { return p.getSlotFadeInMs (i); },
                                 [&p] (int i, double ms) { p.setSlotFadeInMs (i, ms); }, true);
}

UserEdits::Scope UserEdits::fadeOut (int index)
{
    auto& p = ctx.processor;
    return ctx.history.slotEdit (index, str (UiText::editFadeOut), [&p] (int i) { return p.getSlotFadeOutMs (i); },
                                 [&p] (int i, double ms) { p.setSlotFadeOutMs (i, ms); }, true);
}

UserEdits::Scope UserEdits::rampNumber (int index)
{
    // The number a slot takes may be another's, which gets this one's (or none beyond the
    // host's sixteen): the step puts back every slot's number.
    return ctx.history.slotEdit (index, str (UiText::editRampNumber), [this] (int) { return rampNumbers(); },
                                 [this] (int, const RampNumbers& numbers) { setRampNumbers (numbers); });
}

UserEdits::RampNumbers UserEdits::rampNumbers() const
{
    // Kept by uid, since an index may mean another slot by the time the step runs. Slots without a
    // number are left out.
    RampNumbers numbers;
    for (int i = 0; i < ctx.chain.size(); ++i)
        if (const int number = ctx.chain.getRampNumber (i); number > 0)
            numbers.emplace_back (ctx.chain.getUid (i), number);
    return numbers;
}

void UserEdits::setRampNumbers (const RampNumbers& numbers)
{
    // Each number taken is handed over by the slot that has it, so once all are given, a slot
    // that had none has none again.
    for (const auto& [uid, number] : numbers)
        if (const int index = ctx.chain.findSlotByUid (uid); index >= 0)
            ctx.processor.setSlotRampNumber (index, number);
}

UserEdits::Scope UserEdits::hotkey (int index, bool isStart)
{
    auto& p = ctx.processor;
    return ctx.history.slotEdit (index, str (UiText::editHotkey),
                                 [&hotkeys = ctx.hotkeys, isStart] (int i) { return hotkeys.get (i, isStart); },
                                 [&p, isStart] (int i, const HotkeyCombo& combo) {
                                     // An empty combination stands for no hotkey and has its own
                                     // call, so undoing a first assignment clears the key.
                                     if (combo.isEmpty())
                                         isStart ? p.clearSlotStartHotkey (i) : p.clearSlotStopHotkey (i);
                                     else
                                         isStart ? p.setSlotStartHotkey (i, combo) : p.setSlotStopHotkey (i, combo);
                                 });
}

UserEdits::Scope UserEdits::macroTargets (int slotUid)
{
    return ctx.history.slotEdit (ctx.chain.findSlotByUid (slotUid), str (UiText::editMacroTargets),
                                 [this] (int i) { return ctx.chain.getMacroTargets (i); },
                                 [this] (int i, const std::vector<MacroTarget>& targets) { setMacroTargets (i, targets); });
}

UserEdits::Scope UserEdits::noteTrigger (int index)
{
    return ctx.history.slotEdit (index, str (UiText::editNoteTrigger), [this] (int i) { return ctx.chain.getNoteTrigger (i); },
                                 [this] (int i, const NoteTrigger& trigger) { setNoteTrigger (i, trigger); });
}

void UserEdits::setMacroTargets (int index, const std::vector<MacroTarget>& targets)
{
    // The scope needs a name: an unnamed one would end on this line, before the value changes. The
    // steps use this method as their setter too, so undo and redo also look the mappings up again
    // and mark the state dirty.
    const auto edit = macroTargets (ctx.chain.getUid (index));
    ctx.chain.setMacroTargets (index, targets);
    ctx.controls.getMacroMappings().lookUp();
    ctx.markDirty();
}

void UserEdits::setNoteTrigger (int index, const NoteTrigger& trigger)
{
    const auto edit = noteTrigger (index);
    ctx.chain.setNoteTrigger (index, trigger);
    ctx.markDirty();
}

void UserEdits::recordLearns()
{
    // The chain already holds the learnt value when this is called, so the old one comes as an
    // argument and the new one is read from the chain. Nothing is recorded if the slot has gone or
    // a step is being applied.
    ctx.controls.onTargetLearnt = [this] (int slotUid, const std::vector<MacroTarget>& before) {
        if (const int index = ctx.chain.findSlotByUid (slotUid); index >= 0 && ! ctx.history.isApplying())
            ctx.history.recordSlotValue (slotUid, str (UiText::editMacroTargets), before, ctx.chain.getMacroTargets (index),
                                         [this] (int i, const std::vector<MacroTarget>& targets) { setMacroTargets (i, targets); });
    };
    ctx.controls.onNoteLearnt = [this] (int slotUid, const NoteTrigger& before) {
        if (const int index = ctx.chain.findSlotByUid (slotUid); index >= 0 && ! ctx.history.isApplying())
            ctx.history.recordSlotValue (slotUid, str (UiText::editNoteTrigger), before, ctx.chain.getNoteTrigger (index),
                                         [this] (int i, const NoteTrigger& trigger) { setNoteTrigger (i, trigger); });
    };
}

void UserEdits::recordSceneEdits()
{
    auto& scenes = ctx.controls.getScenes();
    scenes.onEdited = [this, &scenes] (const SceneControl::Edit& e) {
        // The edit is copied into both lambdas, because e is only a reference to the caller's
        // object. The key joins field name and scene number, so changes to one field of scenes 2
        // and 3 stay separate steps.
        const auto name = sceneEditName (e.field);
        ctx.history.record ({ name, [&scenes, e] { scenes.put (e.number, e.field, e.before); },
                              [&scenes, e] { scenes.put (e.number, e.field, e.after); } },
                            "scene " + name + ":" + juce::String (e.number));
    };
}

void UserEdits::partnerChanged (const juce::String& key, const juce::String& before, const juce::String& after)
{
    // A step calls setRampBinding itself, and a change it causes must not become a new step.
    if (after == before || ctx.history.isApplying())
        return;
    auto& p = ctx.processor;
    ctx.history.record ({ str (UiText::editPartner), [&p, key, before] { p.setRampBinding (key, before); },
                          [&p, key, after] { p.setRampBinding (key, after); } });
}

//============================================================================== slots added and removed
void UserEdits::added (int firstIndex)
{
    if (ctx.history.isApplying() || ctx.chain.size() <= firstIndex)
        return;
    std::vector<int> uids;
    // With five slots and a firstIndex of 3, the uids of slots 3 and 4 are noted; a negative
    // firstIndex starts at 0.
    for (int i = juce::jmax (0, firstIndex); i < ctx.chain.size(); ++i)
        uids.push_back (ctx.chain.getUid (i));
    // Shared by both directions: undo fills it with the slots as they are at that moment, and redo
    // rebuilds them from it. It is empty until the first undo.
    auto saved = std::make_shared<SavedSlots>();
    ctx.history.record ({ str (UiText::editAdd), [this, saved, uids] { *saved = takeOutSlots (uids); },
                          [this, saved] { putBackSlots (*saved); } });
}

void UserEdits::removing (int index)
{
    if (ctx.history.isApplying() || ! ctx.chain.isValidIndex (index))
        return;
    const int uid = ctx.chain.getUid (index);
    // Saved now, while the slot is still in the chain, so this must be called before the removal.
    // A redo replaces it with a fresh save, which the next undo uses.
    auto saved = std::make_shared<SavedSlots> (SavedSlots { { index, ctx.persistence.saveSlot (index) } });
    ctx.history.record ({ str (UiText::editRemove), [this, saved] { putBackSlots (*saved); },
                          [this, saved, uid] { *saved = takeOutSlots ({ uid }); } });
}

UserEdits::SavedSlots UserEdits::takeOutSlots (const std::vector<int>& uids)
{
    SavedSlots saved;
    // Taken from the last to the first, so a removal does not shift the slots still to come. For
    // slots 3 and 4, 4 goes first and 3 is then put in front of it, which leaves the list in
    // rising order with the original indices.
    for (auto uid = uids.rbegin(); uid != uids.rend(); ++uid)
    {
        const int index = ctx.chain.findSlotByUid (*uid);
        // A slot that gives no element stays in the chain, since it could not be rebuilt.
        if (auto element = ctx.persistence.saveSlot (index))
        {
            saved.insert (saved.begin(), { index, std::move (element) });
            ctx.processor.removeSlot (index);
        }
    }
    return saved;
}

void UserEdits::putBackSlots (const SavedSlots& saved)
{
    // The rising order matters: slot 3 has to be back before slot 4 can go in at its old index.
    for (const auto& slot : saved)
    {
        // Made off the audio thread with its plug-in's state, as a restore makes it.
        const int index = ctx.chain.insert (ctx.persistence.rebuildSlot (*slot.element), slot.index);
        ctx.hotkeys.registerStoredAt (index);
    }
    // Done once after the loop, when all the slots are back, and not for each slot.
    ctx.controls.getMacroMappings().lookUp();
    ctx.chainChanged();
}

//============================================================================== the whole chain
juce::MemoryBlock UserEdits::saveChainState()
{
    juce::MemoryBlock state;
    ctx.instanceState.save (state, HostStateExchange::SaveKind::full);
    return state;
}

void UserEdits::chainChange (const juce::String& name, const juce::MemoryBlock& before, const juce::MemoryBlock& after)
{
    // Both lambdas hold their own copy of the state bytes, so a step keeps two whole chain states
    // in memory for as long as it exists.
    ctx.history.record ({ name, [this, before] { replaceChain (before); }, [this, after] { replaceChain (after); } });
}

void UserEdits::replaceChain (const juce::MemoryBlock& state)
{
    auto root = SessionState::readStateBlock (state.getData(), (int) state.getSize());
    // Bytes that cannot be read, or that have another root, leave the current chain as it is and
    // do not mark it dirty.
    if (root == nullptr || ! SessionState::isStateRoot (*root))
        return;
    ctx.instanceState.restore (*root);
    ctx.markDirty();
}
