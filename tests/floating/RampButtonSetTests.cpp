// The floating window's ramp buttons against the real ramp channel (shared memory of this test
// process's session): what is published, named, hidden, bound and clicked.
#include "plugin/common/AppDataFolder.h"
#include "plugin/floating/RampButtonSet.h"
#include "plugin/floating/RecorderDisplaySettings.h"
#include "plugin/triggers/RampBindings.h"
#include "plugin/triggers/RampChannel.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Ramp keys are built from this number, and the attribute names written out in the tests
// (ramp_1234567_5) repeat it, so changing it here means changing those strings too.
constexpr int inst = 1234567;

/** An instance publishing ramps on the channel, as a processor does. */
struct Publisher
{
    RampChannel channel;
    int slot = 0;

    // The slot has to be acquired before the first publish, because publish writes every entry
    // into it.
    explicit Publisher (std::initializer_list<int> slotUids)
    {
        channel.open();
        slot = channel.acquireSlot();
        publish (slotUids);
    }
    // Ending a publisher's scope gives its slot back, which is how a test makes a whole instance
    // leave the channel.
    ~Publisher() { channel.releaseSlot(); }

    // Entries are numbered in list order, so { 3, 5, 8 } puts ramp 8 at entry 2. A shorter list
    // later only lowers the count: the entries beyond it are not cleared.
    void publish (std::initializer_list<int> slotUids, float level = 0.0f)
    {
        int entry = 0;
        for (int uid : slotUids)
            channel.publishEntry (slot, entry++, inst, uid, level);
        // The count follows the entries, so a count that grows does not cover an entry this call
        // has yet to write.
        channel.publishEntryCount (slot, entry);
        channel.heartbeat (slot);
    }
};

juce::String key (int slotUid) { return RampButtonSet::rampKey (inst, slotUid); }

// Goes first in each test: stored names, pairs and hidden flags outlive a test, and would change
// which buttons the next one gets.
struct Fresh
{
    Fresh()
    {
        AppDataFolder::get();
        RampSlotNames::getFile().deleteFile();
        RampBindings::getFile().deleteFile();
        auto values = RecorderDisplaySettings::get().getValues();
        // Only the hidden list is emptied; the other display settings are written back as they
        // were read.
        values.rampHidden.clear();
        RecorderDisplaySettings::get().setValues (values);
    }
};
} // namespace

TEST (RampButtonSet, ButtonsFollowTheChannelWithTheirNamesAndAPairShowsAsOne)
{
    Fresh fresh;
    // Ramp 3 is left without a name to show the fallback, and the capital RAMP_ on ramp 8 must be
    // read like the lower-case prefix.
    RampSlotNames::getFile().replaceWithText ("<SlotNames ramp_1234567_5=\"Echo\" RAMP_1234567_8=\"Wash\"/>");
    Publisher publisher ({ 3, 5, 8 });
    juce::Component parent;
    RampChannel reader;
    ASSERT_TRUE (reader.open());
    RampButtonSet set (parent, reader);

    ASSERT_TRUE (set.rebuild());
    ASSERT_EQ (set.size(), 3);
    EXPECT_EQ (set.button (0).name, "");
    EXPECT_EQ (set.button (1).name, "Echo");
    EXPECT_EQ (set.button (2).name, "Wash");
    EXPECT_FALSE (set.rebuild()); // nothing changed

    // Binding 3 and 8: a click starts the pair, a click on the other completes it.
    set.toggleBinding (key (3));
    EXPECT_EQ (set.bindCaption (key (3)), juce::String (juce::CharPointer_UTF8 ("选另一个…")));
    set.toggleBinding (key (8));
    EXPECT_EQ (set.bindingPartner (key (3)), key (8));
    EXPECT_EQ (set.bindCaption (key (3)), juce::String (juce::CharPointer_UTF8 ("⇄Wash")));
    // Each caption shows the partner, not the row itself. Ramp 3 has no name, so ramp 8's row
    // falls back to its number.
    EXPECT_EQ (set.bindCaption (key (8)), juce::String (juce::CharPointer_UTF8 ("⇄渐变3")));
    // Read back from disk, so the second click must already have saved the pair.
    const auto file = juce::parseXML (RampBindings::getFile());
    ASSERT_NE (file, nullptr);
    EXPECT_EQ (file->getChildByName ("Pair")->getStringAttribute ("a"), key (3));
    EXPECT_EQ (file->getChildByName ("Pair")->getStringAttribute ("b"), key (8));

    ASSERT_TRUE (set.rebuild());
    // Ramps 3 and 8 now share button 0, which leaves ramp 5 as button 1.
    ASSERT_EQ (set.size(), 2);
    auto& pair = set.button (0);
    EXPECT_TRUE (pair.paired);
    EXPECT_EQ (pair.name, "Wash"); // the first member has no name: the second's
    // Both members get the same request: on below half a level.
    const int seq0 = publisher.channel.rampCommandSeq (publisher.slot, 0), seq2 = publisher.channel.rampCommandSeq (publisher.slot, 2);
    // triggerClick only posts a message, so nothing is requested until the messages are pumped.
    pair.triggerClick();
    pumpMessagesUntil ([&] { return publisher.channel.rampCommandSeq (publisher.slot, 0) != seq0; });
    EXPECT_NE (publisher.channel.rampCommandSeq (publisher.slot, 2), seq2);
    EXPECT_TRUE (publisher.channel.rampRequested (publisher.slot, 0));
    EXPECT_TRUE (publisher.channel.rampRequested (publisher.slot, 2));

    // At 0.6 the level is over half, so the next click asks for off instead of on.
    publisher.publish ({ 3, 5, 8 }, 0.6f);
    set.button (1).triggerClick();
    pumpMessagesUntil ([&] { return false; }, 100);
    EXPECT_FALSE (publisher.channel.rampRequested (publisher.slot, 1));

    // A click on the bound row's button removes the pair.
    set.toggleBinding (key (8));
    // Asked through ramp 3 although ramp 8 was clicked: the pair must end for both members.
    EXPECT_TRUE (set.bindingPartner (key (3)).isEmpty());
}

TEST (RampButtonSet, HiddenRampsOlderKeysAndRenaming)
{
    Fresh fresh;
    Publisher publisher ({ 3, 5 });
    // Names and hidden flags from when keys named the channel slot.
    const auto oldKey = juce::String (publisher.slot) + ":5";
    // The name is stored under slot:5. The publisher's entry 1 in that slot carries the instance
    // number, which lets rebuild move the name to the key used now.
    RampSlotNames::getFile().replaceWithText ("<SlotNames ramp_" + juce::String (publisher.slot) + "_5=\"Old\"/>");
    auto values = RecorderDisplaySettings::get().getValues();
    values.rampHidden = { key (3) };
    RecorderDisplaySettings::get().setValues (values);

    juce::Component parent;
    RampChannel reader;
    ASSERT_TRUE (reader.open());
    RampButtonSet set (parent, reader);
    set.rebuild();
    ASSERT_EQ (set.size(), 1);
    EXPECT_EQ (set.button (0).key(), key (5));
    EXPECT_EQ (set.button (0).name, "Old");
    RampSlotNames names;
    names.load();
    // Loaded from the file by a separate object, so the move must have been saved, and the old key
    // dropped instead of left as a duplicate.
    EXPECT_EQ (names.get (key (5)), "Old");
    EXPECT_FALSE (names.contains (oldKey));

    set.rename (key (5), "  Lead  ");
    names.load();
    EXPECT_EQ (names.get (key (5)), "Lead");
    EXPECT_EQ (set.button (0).name, "Lead");
    // A blank name trims to nothing, and the stored entry is then removed, not kept as an empty
    // string.
    set.rename (key (5), " ");
    names.load();
    EXPECT_FALSE (names.contains (key (5)));
    EXPECT_TRUE (set.button (0).name.isEmpty()); // its number again
}

TEST (RampButtonSet, ARampGoneFromALiveInstanceLosesItsPairAndItsNameAfterFifteenSeconds)
{
    Fresh fresh;
    Publisher publisher ({ 3, 5 });
    RampSlotNames::getFile().replaceWithText ("<SlotNames ramp_1234567_5=\"Echo\"/>");
    juce::Component parent;
    RampChannel reader;
    ASSERT_TRUE (reader.open());
    RampButtonSet set (parent, reader);
    set.rebuild();
    set.toggleBinding (key (3));
    set.toggleBinding (key (5));
    ASSERT_EQ (set.bindingPartner (key (3)), key (5));

    set.rebuild();
    ASSERT_EQ (set.size(), 1);

    // Ramp 5 goes; a click before the window notices reaches only the ramp still there.
    publisher.publish ({ 3 });
    // Entry 1 is now beyond the published count but its sequence number can still be read, which
    // shows whether the click reached the ramp that left.
    const int seq0 = publisher.channel.rampCommandSeq (publisher.slot, 0), seq = publisher.channel.rampCommandSeq (publisher.slot, 1);
    set.button (0).triggerClick();
    pumpMessagesUntil ([&] { return publisher.channel.rampCommandSeq (publisher.slot, 0) != seq0; });
    EXPECT_NE (publisher.channel.rampCommandSeq (publisher.slot, 0), seq0);
    EXPECT_EQ (publisher.channel.rampCommandSeq (publisher.slot, 1), seq);

    // A moment away (a slot disarmed and armed again, a chain rebuilt) keeps the pair.
    set.rebuild();
    EXPECT_EQ (set.bindingPartner (key (3)), key (5));
    EXPECT_EQ (juce::parseXML (RampBindings::getFile())->getNumChildElements(), 1);

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) RampButtonSet::forgetAfterMs;
    // The last round starts at least a second before the deadline and sleeps 500 ms, so the checks
    // below run about half a second or more before it.
    while (juce::Time::getMillisecondCounter() < deadline - 1000)
    {
        // The heartbeat goes on so that the instance counts as live; only ramp 5 is missing.
        publisher.channel.heartbeat (publisher.slot);
        set.rebuild();
        juce::Thread::sleep (500);
    }
    EXPECT_TRUE (set.names().contains (key (5))); // not yet
    EXPECT_EQ (set.bindingPartner (key (3)), key (5));
    // Six rounds of 500 ms cross the deadline: the last rebuild comes 2.5 seconds after the first,
    // at least 1.5 seconds past it.
    for (int i = 0; i < 6; ++i)
    {
        publisher.channel.heartbeat (publisher.slot);
        set.rebuild();
        juce::Thread::sleep (500);
    }
    EXPECT_FALSE (set.names().contains (key (5)));
    EXPECT_TRUE (set.bindingPartner (key (3)).isEmpty());
    EXPECT_EQ (juce::parseXML (RampBindings::getFile())->getNumChildElements(), 0);
    EXPECT_EQ (publisher.channel.rampCommandSeq (publisher.slot, 1), seq);
}

TEST (RampButtonSet, APairWhoseInstanceLeftTheChannelIsKeptForItsReturn)
{
    // Another host closed (or its project): its pairs are still the user's when it comes back.
    Fresh fresh;
    // The set is made outside the publisher's scope, because it has to live through the instance
    // leaving and coming back.
    juce::Component parent;
    RampChannel reader;
    ASSERT_TRUE (reader.open());
    RampButtonSet set (parent, reader);
    {
        Publisher publisher ({ 3, 5 });
        set.rebuild();
        set.toggleBinding (key (3));
        set.toggleBinding (key (5));
        ASSERT_EQ (set.bindingPartner (key (3)), key (5));
    }
    for (int i = 0; i < 3; ++i)
        set.rebuild();
    EXPECT_EQ (set.size(), 0);
    EXPECT_EQ (set.bindingPartner (key (3)), key (5));
    EXPECT_EQ (juce::parseXML (RampBindings::getFile())->getNumChildElements(), 1);

    // The same instance number and ramp numbers give the same keys, whichever slot is acquired
    // this time, so the kept pair applies again.
    Publisher back ({ 3, 5 });
    set.rebuild();
    ASSERT_EQ (set.size(), 1); // shown as one pair again
}

TEST (RampButtonSet, GarbageOnTheChannelGivesAtMostSixteenButtonsAndNoCrash)
{
    Fresh fresh;
    Publisher publisher ({});
    // The fixed seed gives the same garbage on each run, with levels from -500 up to 500.
    juce::Random random (7);
    for (int entry = 0; entry < RampChannel::entriesPerSlot; ++entry)
        publisher.channel.publishEntry (publisher.slot, entry, random.nextInt(), random.nextInt(), random.nextFloat() * 1000.0f - 500.0f);
    // A count far above entriesPerSlot must not make the reader go past the slot's last entry.
    publisher.channel.publishEntryCount (publisher.slot, 999);
    publisher.channel.heartbeat (publisher.slot);

    juce::Component parent;
    RampChannel reader;
    ASSERT_TRUE (reader.open());
    RampButtonSet set (parent, reader);
    set.rebuild();
    EXPECT_LE (set.size(), RampChannel::entriesPerSlot);
    EXPECT_GT (set.size(), 0);
    // Painting goes to an image in memory, so the drawing code meets the garbage levels without a
    // window.
    juce::Image image (juce::Image::ARGB, 1000, 100, true);
    juce::Graphics g (image);
    set.place ({ 0, 0, 1000, 100 }, false, true);
    set.updateLevels();
    set.paint (g);
    for (int i = 0; i < set.size(); ++i)
        set.button (i).triggerClick();
    // The posted clicks run here, while the set still exists; getting through them is the check.
    pumpMessagesUntil ([] { return false; }, 50);
}
