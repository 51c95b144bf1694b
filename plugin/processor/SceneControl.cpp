/*
 * Edits, recalls, saves and restores the scenes and tells the host, the owner and the scene
 * directory about them. An edit copies the scene, changes the bank, then lets edited compare the
 * one field and hand before and after to onEdited; put writes such a field back. Notes are learnt
 * on the audio thread, so a learn stays open in noteLearnNumber until noteLearnEnded sees that the
 * engine has stopped learning.
 */
#include "SceneControl.h"

#include "HostThread.h"
#include "SceneState.h"
#include "plugin/common/UiText.h"
#include "plugin/triggers/SceneDirectory.h"

SceneControl::SceneControl (Setup setup)
    : owner (setup.owner),
      chain (setup.chain),
      inSession (setup.inSession),
      onChanged (std::move (setup.onChanged)),
      recallEngine (setup.chain, setup.router, std::move (setup.macros)),
      parameter (setup.owner, recallEngine),
      hotkeys (setup.chain, recallEngine, [this] (int number) { recall (number); }, setup.inSession)
{
    recallEngine.onChanged = [this] {
        // Closes a finished learn first, so onEdited has the note's step before onChanged is told.
        noteLearnEnded();
        changed();
    };
}

SceneControl::~SceneControl()
{
    // The recall callback given to the directory shares this flag; clearing it first turns a late
    // call into a no-op instead of a use of the destroyed object.
    alive->store (false);
    hotkeys.shutdown();
    withdraw();
}

void SceneControl::addObservers (AudioRenderer& renderer)
{
    renderer.addBlockObserver (recallEngine);
    renderer.addBlockObserver (parameter);
}

void SceneControl::changed()
{
    if (onChanged)
        onChanged();
}

// Returns a copy, so callers can compare it after the lock is released. number must be 1..8; the
// callers check it beforehand.
Scene SceneControl::sceneNow (int number) const
{
    // The audio thread writes a note it learns, under the chain lock it holds.
    const juce::ScopedLock sl (chain.getChainLock());
    return recallEngine.getBank().scene (number);
}

namespace
{
bool sameField (const Scene& a, const Scene& b, SceneControl::Field field)
{
    switch (field)
    {
        case SceneControl::Field::stored:
            // The sizes are compared before std::equal, which would otherwise read past the end of
            // a shorter b. Order counts: the same slot states in another order are a difference.
            return a.stored == b.stored && a.macros == b.macros && a.slots.size() == b.slots.size()
                && std::equal (a.slots.begin(), a.slots.end(), b.slots.begin(), [] (const auto& x, const auto& y) {
                       return x.slotUid == y.slotUid && x.engaged == y.engaged;
                   });
        case SceneControl::Field::name: return a.name == b.name;
        case SceneControl::Field::transition: return a.transitionMs == b.transitionMs;
        case SceneControl::Field::hotkey: return a.hotkey == b.hotkey;
        case SceneControl::Field::note: return a.note == b.note;
    }
    return true;
}
} // namespace

// before must be copied ahead of the change. An edit without effect is not reported: 9000 ms on a
// scene already at 6000 is clamped to 6000, and the field compares equal.
void SceneControl::edited (int number, Field field, const Scene& before)
{
    auto after = sceneNow (number);
    if (onEdited && ! sameField (before, after, field))
        onEdited ({ number, field, before, std::move (after) });
}

void SceneControl::put (int number, Field field, const Scene& from)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    // Name, transition and hotkey go through their setters, which trim, clamp or may refuse the
    // value and report to onEdited. The note and the stored contents are written directly and
    // reach onChanged only.
    switch (field)
    {
        case Field::name: rename (number, from.name); return;
        case Field::transition: setTransitionMs (number, from.transitionMs); return;
        case Field::hotkey:
            if (from.hotkey.keyCode == 0)
                clearHotkey (number);
            else
                setHotkey (number, from.hotkey);
            return;
        case Field::stored:
        case Field::note:
            break;
    }
    {
        const juce::ScopedLock sl (chain.getChainLock());
        auto& scene = recallEngine.getBank().scene (number);
        if (field == Field::note)
            scene.note = from.note;
        else
        {
            scene.stored = from.stored;
            scene.slots = from.slots;
            scene.macros = from.macros;
        }
    }
    changed();
}

void SceneControl::store (int number)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    const auto before = sceneNow (number);
    recallEngine.store (number);
    edited (number, Field::stored, before);
    changed();
}

void SceneControl::recall (int number)
{
    recallEngine.recallNow (number);
    changed();
}

void SceneControl::rename (int number, const juce::String& name)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    const auto before = sceneNow (number);
    {
        const juce::ScopedLock sl (chain.getChainLock());
        // The default name is not stored, so it follows the language of the texts.
        const auto trimmed = name.trim();
        recallEngine.getBank().scene (number).name = trimmed == SceneBank::defaultName (number) ? juce::String() : trimmed;
    }
    // Typing the default name for an unnamed scene leaves the stored name empty, so the host is
    // not asked to refresh.
    if (before.name != sceneNow (number).name)
        programNamesChanged();
    edited (number, Field::name, before);
    changed();
}

void SceneControl::setTransitionMs (int number, double ms)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    const auto before = sceneNow (number);
    {
        const juce::ScopedLock sl (chain.getChainLock());
        // -5 and NaN become 0, and 9000 becomes 6000.
        recallEngine.getBank().scene (number).transitionMs = Scene::clampTransitionMs (ms);
    }
    edited (number, Field::transition, before);
    changed();
}

bool SceneControl::setHotkey (int number, const HotkeyCombo& combo)
{
    if (! SceneBank::isSceneNumber (number))
        return false;
    const auto before = sceneNow (number);
    const bool set = hotkeys.set (number, combo);
    // A refused combo reports neither an edit nor a change; the caller learns of it from the
    // result.
    if (set)
    {
        edited (number, Field::hotkey, before);
        changed();
    }
    return set;
}

void SceneControl::clearHotkey (int number)
{
    setHotkey (number, {});
}

void SceneControl::learnNote (int number)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    // An earlier learn is ended before its number and old note are overwritten, so a note it
    // already took is reported for its own scene.
    cancelNoteLearn();
    noteLearnNumber = number;
    // Kept now because the audio thread writes the new note before the message thread hears of it;
    // a copy taken then would no longer hold the old one.
    noteBeforeLearn = noteOf (number);
    recallEngine.startLearningNote (number);
}

void SceneControl::cancelNoteLearn()
{
    {
        // No block learns while the lock is held: after this none will for the learn that ends.
        const juce::ScopedLock sl (chain.getChainLock());
        recallEngine.cancelLearningNote();
    }
    // A note the learn took before the timer told of it is still a step of its own.
    noteLearnEnded();
    noteLearnNumber = 0;
}

// Ends the learn without reporting an edit: with the number at 0, noteLearnEnded has nothing to
// tell.
void SceneControl::dropNoteLearn()
{
    recallEngine.cancelLearningNote();
    noteLearnNumber = 0;
}

void SceneControl::noteLearnEnded()
{
    if (noteLearnNumber == 0 || recallEngine.getLearningNote() == noteLearnNumber)
        return;
    // Cleared before edited calls out, so a callback that leads back here does not report the same
    // learn twice.
    const int number = std::exchange (noteLearnNumber, 0);
    auto before = sceneNow (number);
    // Only the note is compared, so the other fields of before may be the current ones.
    before.note = noteBeforeLearn;
    edited (number, Field::note, before);
}

void SceneControl::clearNote (int number)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    const auto before = sceneNow (number);
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recallEngine.getBank().scene (number).note = {};
    }
    edited (number, Field::note, before);
    changed();
}

juce::String SceneControl::getProgramName (int index) const
{
    if (index == noSceneProgram)
        return UiText::str (UiText::sceneNone);
    // Hosts ask from threads of their choice while the message thread may rename.
    const juce::ScopedLock sl (chain.getChainLock());
    // Programs count from 0 and scenes from 1: index 4 is scene 5.
    return nameOf (index + 1);
}

bool SceneControl::isStored (int number) const
{
    // The range check must come first, since scene(0) would index outside the array.
    return SceneBank::isSceneNumber (number) && recallEngine.getBank().scene (number).stored;
}

double SceneControl::transitionMsOf (int number) const
{
    return SceneBank::isSceneNumber (number) ? recallEngine.getBank().scene (number).transitionMs : 0.0;
}

HotkeyCombo SceneControl::hotkeyOf (int number) const
{
    return SceneBank::isSceneNumber (number) ? recallEngine.getBank().scene (number).hotkey : HotkeyCombo {};
}

NoteTrigger SceneControl::noteOf (int number) const
{
    // The audio thread writes a note it learns, under the chain lock it holds.
    const juce::ScopedLock sl (chain.getChainLock());
    return SceneBank::isSceneNumber (number) ? recallEngine.getBank().scene (number).note : NoteTrigger {};
}

void SceneControl::save (juce::XmlElement& root) const
{
    // Writing from a copy keeps the XML work outside the lock, so the audio thread waits only for
    // the copying.
    SceneBank copy;
    {
        // A host may save on another thread while the message thread changes a scene.
        const juce::ScopedLock sl (chain.getChainLock());
        copy = recallEngine.getBank();
    }
    SceneState::write (root, copy);
}

void SceneControl::restore (const juce::XmlElement& root)
{
    // Read before the lock is taken, so parsing does not hold up a block.
    const auto restored = SceneState::read (root);
    hotkeys.unregisterAll();
    // With the number at 0, a learn from before the restore is not reported as an edit of a
    // restored scene.
    noteLearnNumber = 0;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recallEngine.restore (restored);
    }
    parameter.afterRestore();
}

void SceneControl::programNamesChanged()
{
    // The flag outlives a flush that comes on the wrong thread, and several renames before the
    // next successful one become a single notice.
    programNamesWaiting = true;
    flushHostNotices();
}

void SceneControl::flushHostNotices()
{
    // A host takes it on its own UI thread only (see HostThread); until then it waits.
    if (programNamesWaiting && HostThread::isHostsUiThread())
    {
        // Cleared before the call, so a host that calls back into here does not get the notice
        // again.
        programNamesWaiting = false;
        owner.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
    }
}

void SceneControl::publish (int instUid)
{
    if (! inSession)
        return;
    if (publishedInstUid != 0 && publishedInstUid != instUid)
        SceneDirectory::withdraw (publishedInstUid); // a restore gave this instance another uid
    publishedInstUid = instUid;
    SceneDirectory::Instance entry { instUid, {}, getRecalled() };
    // Scenes never stored are left out, as recalling them would do nothing.
    for (int n = 1; n <= SceneBank::numScenes; ++n)
        if (isStored (n))
            entry.scenes.push_back ({ n, nameOf (n) });
    SceneDirectory::publish (entry, [this, isAlive = alive] (int number) {
        if (isAlive->load())
            recall (number);
    });
}

void SceneControl::withdraw()
{
    // Withdraws the uid last published, which may differ from the chain's present one after a
    // restore; 0 means nothing is published, so a second call does nothing.
    if (publishedInstUid != 0)
        SceneDirectory::withdraw (publishedInstUid);
    publishedInstUid = 0;
}
