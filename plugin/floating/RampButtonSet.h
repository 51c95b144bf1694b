#pragma once

#include "RampButton.h"
#include "RampSlotNames.h"

#include <map>
#include <memory>
#include <vector>

class RampChannel;

/** The floating window's ramp buttons: one per ramp that an instance of the session publishes
    on the ramp channel, a bound pair showing as one button; their names, the ramp bindings,
    their places along the strip and their animated movement.

    Message thread only. The channel is read one 32-bit value at a time, so an entry that
    changes in between is picked up on the next rebuild. */
class RampButtonSet
{
public:
    static constexpr int buttonSize = 46;
    static constexpr int pitch = 52;
    static constexpr int forgetAfterMs = 15000;

    /** A ramp as the channel publishes it (hidden ones included). */
    struct PublishedRamp
    {
        int channelSlot, index, instUid, slotUid;
        juce::String key() const { return rampKey (instUid, slotUid); }
    };

    RampButtonSet (juce::Component& parent, RampChannel& channel);
    ~RampButtonSet();

    static juce::String rampKey (int instUid, int slotUid) { return juce::String (instUid) + ":" + juce::String (slotUid); }

    /** Reads the channel and rebuilds the buttons; true when they changed. */
    bool rebuild();
    std::vector<PublishedRamp> publishedRamps() const;

    int size() const noexcept { return (int) buttons.size(); }
    RampButton& button (int i) { return *buttons[(size_t) i]; }

    /** The strip's length along its direction: 52 per button plus a margin, 0 without buttons. */
    static int stripLength (int n, bool vertical) { return n > 0 ? pitch * n + (vertical ? 10 : 6) : 0; }
    /** Where button i of n goes in a window of this size. */
    static juce::Rectangle<int> buttonBounds (int i, int n, juce::Rectangle<int> window, bool vertical);

    /** Puts the buttons at their places: at once with snap (and for buttons not yet placed),
        else only their cross-strip coordinate. */
    void place (juce::Rectangle<int> window, bool vertical, bool snap);
    void markUnplaced();
    /** One step of the movement towards the places; the area that changed, or empty. */
    juce::Rectangle<int> animate (juce::Rectangle<int> window, bool vertical);
    /** Reads the levels; the area whose buttons changed level, or empty. */
    juce::Rectangle<int> updateLevels();
    void paint (juce::Graphics&) const;

    //============================================================================== names and bindings
    RampSlotNames& names() noexcept { return slotNames; }
    /** Names a ramp (empty: its number again), saves the names and updates its buttons. */
    void rename (const juce::String& key, const juce::String& name);
    juce::String bindingPartner (const juce::String& key) const;
    /** A bind button's click: starts a pair, completes it with another key, cancels it, or
        removes a bound key's pair. */
    void toggleBinding (const juce::String& key);
    juce::String bindCaption (const juce::String& key) const;
    const juce::String& getPendingBindKey() const noexcept { return pendingBindKey; }

    /** Opens the rename dialog for a button (set by the window). */
    std::function<void (const juce::String& key)> onRenameRequested;

private:
    struct Entry
    {
        int channelSlot = 0, instUid = 0, slotUid = 0, index = 0;
        juce::String partnerKey;
        int partnerSlot = 0, partnerIndex = -1, partnerInstUid = 0, partnerSlotUid = 0;
        bool operator== (const Entry& o) const
        {
            return channelSlot == o.channelSlot && instUid == o.instUid && slotUid == o.slotUid && partnerKey == o.partnerKey;
        }
    };

    juce::Component& parent;
    RampChannel& channel;
    std::vector<std::unique_ptr<RampButton>> buttons;
    std::vector<Entry> entries;
    RampSlotNames slotNames;
    juce::StringArray bindings; // "smaller|larger"
    juce::Time bindingsModified;
    juce::String pendingBindKey;
    std::map<juce::String, juce::uint32> missingSince;
    /** Since when each side of a pair has been missing from its live instance. */
    std::map<juce::String, juce::uint32> bindingMissingSince;

    void loadBindings();
    void saveBindings();
    /** True when it changed the hidden list. */
    bool migrateKey (int channelSlot, const juce::String& key, int slotUid);
    void forgetStaleNames (const juce::StringArray& publishedKeys, const std::vector<int>& liveInstances);
    void pruneBindings (const juce::StringArray& publishedKeys, const std::vector<int>& liveInstances);
    void rebuildButtons();
    void click (const RampButton& button);
};
