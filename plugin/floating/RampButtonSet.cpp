/*
 * Turns the ramps published on the channel into a strip of buttons. rebuild() drives it: it reads
 * the channel, carries keys of the older form over to the present one, folds bound pairs into one
 * entry, drops stale names and bindings, and remakes the button list only if the entries differ
 * from the last ones. Between rebuilds place() and animate() move the buttons, updateLevels()
 * refreshes them, and a click checks the channel again before it asks for a switch. The key
 * "instUid:slotUid" ties names, hidden flags and bindings together, and the method that changes
 * one of these stores also saves it.
 */
#include "RampButtonSet.h"

#include "RecorderDisplaySettings.h"
#include "plugin/common/UiText.h"
#include "plugin/triggers/RampBindings.h"
#include "plugin/triggers/RampChannel.h"
#include "plugin/triggers/RampNumberDirectory.h"

#include <algorithm>
#include <set>

namespace
{
// Buttons slide in one dimension only: along() reads the coordinate that moves, withAlong()
// replaces it and leaves the cross-strip one at its target.
int along (juce::Rectangle<int> r, bool vertical) { return vertical ? r.getY() : r.getX(); }
juce::Rectangle<int> withAlong (juce::Rectangle<int> r, bool vertical, int v) { return vertical ? r.withY (v) : r.withX (v); }
} // namespace

RampButtonSet::RampButtonSet (juce::Component& p, RampChannel& c) : parent (p), channel (c)
{
    // Names and bindings are read first because rebuild() consults both; there are no buttons
    // until its first call.
    slotNames.load();
    loadBindings();
}

RampButtonSet::~RampButtonSet() = default;

//============================================================================== reading the channel
std::vector<RampButtonSet::PublishedRamp> RampButtonSet::publishedRamps() const
{
    std::vector<PublishedRamp> ramps;
    // Slot order, then index order, becomes the order of the buttons and decides which ramp of a
    // pair owns the shared one. rampCount is asked again on each pass, so a count that shrinks
    // meanwhile ends the loop early.
    for (int s : channel.liveSlots())
        for (int r = 0; r < channel.rampCount (s); ++r)
            ramps.push_back ({ s, r, channel.rampInstanceUid (s, r), channel.rampSlotUid (s, r) });
    return ramps;
}

bool RampButtonSet::rebuild()
{
    // Any difference counts, not only a later time, so a file put back with an older date is read
    // too.
    if (RampBindings::getFile().getLastModificationTime() != bindingsModified)
        loadBindings();

    auto display = RecorderDisplaySettings::get().getValues();
    juce::StringArray publishedKeys;
    std::set<int> liveInstances;
    std::vector<Entry> newEntries;
    for (const auto& ramp : publishedRamps())
    {
        const auto key = ramp.key();
        // migrateKey may just have moved this ramp's hidden flag to the new key. With the old copy
        // the test below would miss it and show a hidden ramp until the next rebuild.
        if (migrateKey (ramp.channelSlot, key, ramp.slotUid))
            display = RecorderDisplaySettings::get().getValues();
        // Noted before the hidden test, so a hidden ramp still counts as published and keeps its
        // name, flag and binding.
        publishedKeys.addIfNotAlreadyThere (key);
        liveInstances.insert (ramp.instUid);
        if (display.rampHidden.contains (key))
            continue;

        // The first ramp of a pair to be read makes the entry and the second joins it: with 12:3
        // bound to 15:0, 12:3 gets the entry and 15:0 becomes its partner. If the partner is
        // hidden, not published or already joined, the ramp gets a button of its own.
        const auto partner = bindingPartner (key);
        auto owner = std::find_if (newEntries.begin(), newEntries.end(), [&] (const Entry& e) {
            return rampKey (e.instUid, e.slotUid) == partner && e.partnerKey.isEmpty();
        });
        if (partner.isNotEmpty() && owner != newEntries.end())
        {
            owner->partnerKey = key;
            owner->partnerSlot = ramp.channelSlot;
            owner->partnerIndex = ramp.index;
            owner->partnerInstUid = ramp.instUid;
            owner->partnerSlotUid = ramp.slotUid;
        }
        else
        {
            Entry entry;
            entry.channelSlot = ramp.channelSlot;
            entry.instUid = ramp.instUid;
            entry.slotUid = ramp.slotUid;
            entry.index = ramp.index;
            newEntries.push_back (entry);
        }
    }
    publishedKeys.sort (false);
    // Both calls need the complete lists; inside the loop they would take ramps not read yet for
    // missing ones.
    forgetStaleNames (publishedKeys, { liveInstances.begin(), liveInstances.end() });
    pruneBindings (publishedKeys, { liveInstances.begin(), liveInstances.end() });

    // The places on the channel count too: a click must reach the ramp where it is now.
    const bool same = newEntries.size() == entries.size()
                      && std::equal (newEntries.begin(), newEntries.end(), entries.begin(), [] (const Entry& a, const Entry& b) {
                             return a == b && a.index == b.index && a.partnerSlot == b.partnerSlot && a.partnerIndex == b.partnerIndex;
                         });
    if (same)
        return false;
    // Stored first, because rebuildButtons() works from entries.
    entries = std::move (newEntries);
    rebuildButtons();
    return true;
}

// For channel slot 2, instance 4711 and slot 5 the old key is "2:5" and the new one "4711:5". The
// result speaks of the hidden list alone because the caller holds a copy of that, while names are
// looked up in slotNames directly.
bool RampButtonSet::migrateKey (int channelSlot, const juce::String& key, int slotUid)
{
    // Names and hidden flags from the time keys named the channel slot, not the instance.
    const auto oldKey = juce::String (channelSlot) + ":" + juce::String (slotUid);
    if (oldKey == key)
        return false;
    // A name already stored under the new key wins; the old entry then stays untouched.
    if (slotNames.contains (oldKey) && ! slotNames.contains (key))
    {
        const auto name = slotNames.get (oldKey);
        if (name.isNotEmpty())
            slotNames.set (key, name);
        slotNames.remove (oldKey);
        slotNames.save();
    }
    auto values = RecorderDisplaySettings::get().getValues();
    if (values.rampHidden.contains (oldKey))
    {
        values.rampHidden.addIfNotAlreadyThere (key);
        values.rampHidden.removeString (oldKey);
        RecorderDisplaySettings::get().setValues (values);
        RecorderDisplaySettings::get().saveDisplaySettings();
        return true;
    }
    return false;
}

// Ramps that stay keep their button, and with it animPos, so they slide from where they are to
// their new place. New buttons start unplaced and appear at their place at once.
void RampButtonSet::rebuildButtons()
{
    std::vector<std::unique_ptr<RampButton>> kept;
    for (const auto& e : entries)
    {
        auto found = std::find_if (buttons.begin(), buttons.end(), [&] (const std::unique_ptr<RampButton>& b) {
            // A button taken over below leaves a null pointer in the old list, hence the null
            // test; it also keeps one button from serving two entries.
            return b != nullptr && b->instUid == e.instUid && b->slotUid == e.slotUid;
        });
        std::unique_ptr<RampButton> button;
        if (found != buttons.end())
            button = std::move (*found);
        else
            button = std::make_unique<RampButton>();

        button->instUid = e.instUid;
        button->slotUid = e.slotUid;
        button->channelSlot = e.channelSlot;
        button->index = e.index;
        button->paired = e.partnerKey.isNotEmpty();
        button->partnerSlot = e.partnerSlot;
        button->partnerIndex = e.partnerIndex;
        button->partnerInstUid = e.partnerInstUid;
        button->partnerSlotUid = e.partnerSlotUid;
        button->name = slotNames.get (button->key());
        // A pair shows the owner's name, or the partner's if the owner has none.
        if (button->name.isEmpty() && button->paired)
            button->name = slotNames.get (e.partnerKey);
        button->level = channel.rampLevel (e.channelSlot, e.index);
        button->rampNumber = RampNumberDirectory::numberFor (e.instUid, e.slotUid);
        auto* raw = button.get();
        // The callbacks belong to the button itself, and moving its unique_ptr does not change its
        // address, so raw stays valid for as long as they exist.
        button->onClick = [this, raw] { click (*raw); };
        button->onRename = [this, raw] {
            if (onRenameRequested)
                onRenameRequested (raw->key());
        };
        parent.addAndMakeVisible (*button);
        kept.push_back (std::move (button));
    }
    buttons = std::move (kept); // buttons not reused go with the old list
}

void RampButtonSet::click (const RampButton& button)
{
    // The ramp may have gone or moved since the last rebuild: only a ramp still at its place
    // is switched, never whatever took that place.
    const auto stillThere = [this] (int slot, int index, int inst, int uid) {
        return index >= 0 && index < channel.rampCount (slot) && channel.rampInstanceUid (slot, index) == inst
               && channel.rampSlotUid (slot, index) == uid;
    };
    if (! stillThere (button.channelSlot, button.index, button.instUid, button.slotUid))
        return;
    // One decision serves both sides: an owner at 0.2 asks for on, and a partner already at 1.0 is
    // asked for on as well, so a pair ends up alike instead of swapping.
    const bool on = channel.rampLevel (button.channelSlot, button.index) < 0.5f;
    channel.requestRamp (button.channelSlot, button.index, on);
    if (button.paired && stillThere (button.partnerSlot, button.partnerIndex, button.partnerInstUid, button.partnerSlotUid))
        channel.requestRamp (button.partnerSlot, button.partnerIndex, on);
}

//============================================================================== geometry and movement
juce::Rectangle<int> RampButtonSet::buttonBounds (int i, int n, juce::Rectangle<int> window, bool vertical)
{
    // The strip sits at the far end of the window. With three buttons in a window 600 wide,
    // stripLength is 3 * 52 + 6 = 162, so they start at x = 444, 496 and 548; the last ends at
    // 594, which leaves a margin of 6.
    const int w = window.getWidth(), h = window.getHeight();
    if (vertical)
        return { (w - buttonSize) / 2, i * pitch + h - stripLength (n, true) + 8, buttonSize, buttonSize };
    return { i * pitch + w - stripLength (n, false) + 6, (h - buttonSize) / 2, buttonSize, buttonSize };
}

void RampButtonSet::place (juce::Rectangle<int> window, bool vertical, bool snap)
{
    const int n = size();
    for (int i = 0; i < n; ++i)
    {
        auto& b = button (i);
        const auto target = buttonBounds (i, n, window, vertical);
        // A placed button keeps its animPos without snap, so a call in the middle of a slide does
        // not cut the movement short.
        if (snap || ! b.placed)
        {
            b.animPos = (float) along (target, vertical);
            b.placed = true;
        }
        b.setBounds (withAlong (target, vertical, juce::roundToInt (b.animPos)));
    }
}

void RampButtonSet::markUnplaced()
{
    // The next place() or animate() then puts the buttons straight at their targets, with no slide
    // from their old coordinates.
    for (auto& b : buttons)
        b->placed = false;
}

juce::Rectangle<int> RampButtonSet::animate (juce::Rectangle<int> window, bool vertical)
{
    juce::Rectangle<int> changed;
    const int n = size();
    for (int i = 0; i < n; ++i)
    {
        auto& b = button (i);
        const auto target = buttonBounds (i, n, window, vertical);
        const auto t = (float) along (target, vertical);
        if (! b.placed)
        {
            b.animPos = t;
            b.placed = true;
        }
        // Each step covers 28 % of what is left: 52 pixels away becomes 37.44, then about 26.96.
        // The steps alone would never quite arrive, so the last half pixel is jumped. animPos
        // stays a float so that steps of less than a pixel add up.
        b.animPos = std::abs (t - b.animPos) > 0.5f ? b.animPos + (t - b.animPos) * 0.28f : t;
        const auto bounds = withAlong (target, vertical, juce::roundToInt (b.animPos));
        if (bounds != b.getBounds())
        {
            // Old and new bounds both count, or the spot the button left would keep its picture.
            // getUnion ignores an empty rectangle, so the empty start does not stretch the area to
            // the origin.
            changed = changed.getUnion (b.getBounds()).getUnion (bounds);
            b.setBounds (bounds);
        }
    }
    return changed;
}

juce::Rectangle<int> RampButtonSet::updateLevels()
{
    juce::Rectangle<int> changed;
    for (auto& b : buttons)
    {
        const float v = channel.rampLevel (b->channelSlot, b->index);
        const int number = RampNumberDirectory::numberFor (b->instUid, b->slotUid);
        // The comparison is with the level last shown, so a slow drift adds up: from 0.500, a
        // reading of 0.503 changes nothing, but 0.506 does.
        if (std::abs (v - b->level) > 0.005f || number != b->rampNumber)
        {
            b->level = v;
            b->rampNumber = number;
            changed = changed.getUnion (b->getBounds());
        }
    }
    return changed;
}

void RampButtonSet::paint (juce::Graphics& g) const
{
    // Most repaints are of the panel (levels, waveform): buttons outside them are skipped.
    const auto clip = g.getClipBounds();
    for (const auto& b : buttons)
        if (clip.intersects (b->getBounds()))
            RampButton::paintRamp (g, b->getBounds(), b->level, b->name, b->index, b->rampNumber, b->isOver(), b->isDown());
}

//============================================================================== names
void RampButtonSet::rename (const juce::String& key, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        slotNames.remove (key);
    else
        slotNames.set (key, trimmed);
    slotNames.save();
    for (auto& b : buttons)
        if (b->key() == key)
            b->name = trimmed;
    parent.repaint();
}

void RampButtonSet::forgetStaleNames (const juce::StringArray& publishedKeys, const std::vector<int>& liveInstances)
{
    auto display = RecorderDisplaySettings::get().getValues();
    juce::StringArray candidates;
    for (const auto& k : slotNames.keys())
        candidates.addIfNotAlreadyThere (k);
    for (const auto& k : display.rampHidden)
        candidates.addIfNotAlreadyThere (k);

    // The unsigned subtraction below holds when the counter wraps: first missing at 4294960000 and
    // now at 8000 gives 15296 ms, which is past forgetAfterMs.
    const auto now = juce::Time::getMillisecondCounter();
    bool namesChanged = false, hiddenChanged = false;
    for (const auto& key : candidates)
    {
        if (key.getIntValue() <= 9)
            continue; // keys of the older form name a channel slot, not an instance
        const int inst = key.upToFirstOccurrenceOf (":", false, false).getIntValue();
        const bool instanceLive = std::find (liveInstances.begin(), liveInstances.end(), inst) != liveInstances.end();
        // The wait runs only while the instance is live and does not publish the key. If the
        // instance goes or the key comes back, it starts again from zero.
        if (! instanceLive || publishedKeys.contains (key))
        {
            missingSince.erase (key);
            continue;
        }
        const auto since = missingSince.find (key);
        if (since == missingSince.end())
        {
            missingSince[key] = now;
        }
        else if (now - since->second >= (juce::uint32) forgetAfterMs)
        {
            // Asked before the removal, since afterwards contains() would always say no and
            // nothing would be saved.
            namesChanged = namesChanged || slotNames.contains (key);
            slotNames.remove (key);
            hiddenChanged = hiddenChanged || display.rampHidden.contains (key);
            display.rampHidden.removeString (key);
            missingSince.erase (since);
        }
    }
    if (namesChanged)
        slotNames.save();
    if (hiddenChanged)
    {
        RecorderDisplaySettings::get().setValues (display);
        RecorderDisplaySettings::get().saveDisplaySettings();
    }
}

//============================================================================== bindings
void RampButtonSet::loadBindings()
{
    // The time is taken before the contents: if the file is written in between, the stored time is
    // the older one and the next rebuild() reads it again.
    bindingsModified = RampBindings::getFile().getLastModificationTime();
    bindings = RampBindings::readPairs();
}

void RampButtonSet::saveBindings()
{
    RampBindings::writePairs (bindings);
    // Taken after the write, so that rebuild() does not mistake it for a change from elsewhere.
    bindingsModified = RampBindings::getFile().getLastModificationTime();
}

juce::String RampButtonSet::bindingPartner (const juce::String& key) const
{
    // A key may stand on either side of its pair, and the first match counts. Entries that do not
    // split are passed over here and removed by pruneBindings().
    for (const auto& entry : bindings)
    {
        juce::String a, b;
        if (! RampBindings::splitPair (entry, a, b))
            continue;
        if (a == key)
            return b;
        if (b == key)
            return a;
    }
    return {};
}

void RampButtonSet::pruneBindings (const juce::StringArray& publishedKeys, const std::vector<int>& liveInstances)
{
    // A pair is the user's setting, made here or in an editor: it goes only once one of its
    // ramps has been missing from an instance that still publishes for as long as a name is
    // kept (its slot removed or disarmed). A side whose instance is not on the channel (its
    // host closed, its project not open, a moment without a heartbeat) keeps the pair.
    const auto now = juce::Time::getMillisecondCounter();
    // Built afresh on each call: a side that is published again, or whose instance has gone, is
    // not carried over, so its wait begins anew next time.
    std::map<juce::String, juce::uint32> stillMissing;
    bool dropped = false;
    // Runs backwards, so that removing entry i does not shift those still to be visited.
    for (int i = bindings.size(); --i >= 0;)
    {
        juce::String a, b;
        // An entry that does not split is dropped at once, without the wait.
        bool gone = ! RampBindings::splitPair (bindings[i], a, b);
        for (const auto& side : { a, b })
        {
            const int instUid = side.upToFirstOccurrenceOf (":", false, false).getIntValue();
            const bool live = std::find (liveInstances.begin(), liveInstances.end(), instUid) != liveInstances.end();
            if (gone || publishedKeys.contains (side) || ! live)
                continue;
            const auto since = bindingMissingSince.find (side);
            // A side seen missing for the first time starts at now, so its age is 0 and the pair
            // stays for this round.
            const auto first = since != bindingMissingSince.end() ? since->second : now;
            stillMissing[side] = first;
            if (now - first >= (juce::uint32) forgetAfterMs)
                gone = true;
        }
        if (gone)
        {
            bindings.remove (i);
            dropped = true;
        }
    }
    bindingMissingSince = std::move (stillMissing);
    // A half-made pair gets no such wait: it is cancelled as soon as its ramp is no longer
    // published.
    if (pendingBindKey.isNotEmpty() && ! publishedKeys.contains (pendingBindKey))
        pendingBindKey.clear();
    if (dropped)
        saveBindings();
}

void RampButtonSet::toggleBinding (const juce::String& key)
{
    const auto removePairOf = [this] (const juce::String& k) {
        const auto partner = bindingPartner (k);
        if (partner.isNotEmpty())
            bindings.removeString (RampBindings::pairOf (k, partner));
    };
    // A bound key loses its pair whatever is pending. The buttons follow on the next rebuild(),
    // which finds the changed partnerKey.
    if (bindingPartner (key).isNotEmpty())
    {
        removePairOf (key);
        pendingBindKey.clear();
        saveBindings();
    }
    else if (pendingBindKey.isEmpty())
    {
        // Only remembered, not saved: a pair exists once a second key follows.
        pendingBindKey = key;
    }
    else if (pendingBindKey == key)
    {
        pendingBindKey.clear();
    }
    else
    {
        const auto other = pendingBindKey;
        pendingBindKey.clear();
        // The pending key may have been bound since its click, as rebuild() can reload the file.
        // Its old pair goes first, so that a ramp has no more than one partner.
        removePairOf (other);
        bindings.addIfNotAlreadyThere (RampBindings::pairOf (key, other));
        saveBindings();
    }
}

juce::String RampButtonSet::bindCaption (const juce::String& key) const
{
    const auto partner = bindingPartner (key);
    if (partner.isEmpty())
        return UiText::str (pendingBindKey == key ? UiText::bindPending : UiText::bindButton);
    auto name = slotNames.get (partner);
    // An unnamed partner "12:3" is shown as the ramp word followed by 3, its slot uid.
    if (name.isEmpty())
        name = UiText::str (UiText::rampWord) + partner.fromFirstOccurrenceOf (":", false, false);
    // Names longer than six characters are cut: "Chorus swell" becomes "Chorus" and an ellipsis.
    if (name.length() > 6)
        name = name.substring (0, 6) + UiText::str (UiText::ellipsis);
    return UiText::str (UiText::bindArrow) + name;
}
