/*
 * Tests the shared-memory channel through which plugin instances, in one process or several, find
 * each other and send ramp commands. The lower-level tests drive RampChannel objects directly and
 * check or forge the raw words beside them; the later ones run whole processors, where a command
 * sent by one instance takes effect when the receiving instance processes a block. Peer programs
 * stand in for other processes. Each test starts from a zeroed block, so slot numbers are
 * predictable: claims begin at 1, and 0 means no slot.
 */
#include "plugin/triggers/RampChannel.h"
#include "plugin/triggers/SessionClock.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/mman.h>
 #include <sys/stat.h>
#endif

namespace
{
/** Direct access to the test process's own channel block, to start clean or write garbage. */
struct RawChannelBlock
{
    // Maps the block under the same name and size as the channel, so a word written here is what
    // each RampChannel in the test reads.
    RawChannelBlock() { block.open (RampChannel::sharedName, RampChannel::numWords * sizeof (int32_t)); }
    int32_t* words() const { return static_cast<int32_t*> (block.data()); }
    void wipe() const { std::fill (words(), words() + RampChannel::numWords, 0); }

    /** Gives slot an owner of someone else's whose last heartbeat is ageMs old. */
    void setOwner (int slot, int32_t token, uint32_t ageMs) const
    {
        words()[RampChannel::tokenWord (slot)] = token;
        // The unsigned subtraction wraps, so the age comes out right even if the tick counter is
        // smaller than ageMs.
        words()[RampChannel::heartbeatWord (slot)] = (int32_t) (SessionClock::tickCountMs() - ageMs);
    }

    SharedMemoryBlock block;
};

class RampChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // wipe() writes through the mapped pointer, so a block that failed to open has to stop the
        // test here.
        ASSERT_TRUE (raw.block.isOpen());
        raw.wipe();
    }

    RawChannelBlock raw;
};

// Well beyond the two seconds after which an owner counts as gone, so a slow test run cannot blur
// the difference between stale and live.
constexpr uint32_t staleAge = 10000;

/** Starts the peer program; it prints its slot number first. */
struct Peer
{
    Peer (int instUid, int slotUid, int lifetimeMs, bool heartbeats = true)
    {
        juce::StringArray args { VINTARO_RAMP_PEER, juce::String (instUid), juce::String (slotUid), juce::String (lifetimeMs) };
        if (! heartbeats)
            args.add ("--no-heartbeat");
        started = process.start (args);
    }

    // Blocks until the peer exits, for at most 20 seconds, and then returns what it printed.
    juce::String finish()
    {
        process.waitForProcessToFinish (20000);
        return process.readAllProcessOutput();
    }

    juce::ChildProcess process;
    bool started = false;
};

/** A peer that only claims a slot at startAtTick, holds it for holdMs and reports. */
struct ClaimingPeer
{
    ClaimingPeer (uint32_t startAtTick, int holdMs)
    {
        started = process.start (juce::StringArray { VINTARO_RAMP_PEER, "claim", juce::String ((juce::int64) startAtTick), juce::String (holdMs) });
    }

    juce::ChildProcess process;
    bool started = false;
};

// Takes the first line that begins with the key and a space: "slot 12" gives 12 for "slot".
// Without such a line the result is -1, which differs from a reported slot 0.
int numberAfter (const juce::String& output, const juce::String& key)
{
    const auto lines = juce::StringArray::fromLines (output);
    for (const auto& line : lines)
        if (line.startsWith (key + " "))
            return line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    return -1;
}

// Looks only at live slots, so an entry left behind by a stale owner doesn't count. Both uids must
// match in the same entry.
bool channelShows (const RampChannel& channel, int instUid, int slotUid)
{
    for (int s : channel.liveSlots())
        for (int e = 0; e < channel.rampCount (s); ++e)
            if (channel.rampInstanceUid (s, e) == instUid && channel.rampSlotUid (s, e) == slotUid)
                return true;
    return false;
}

// With both fades at zero the mix jumps between 0 and 1 within a block, which lets the tests
// compare it exactly after a single one.
void armWithInstantFades (VintaroAudioProcessor& processor, int index)
{
    processor.setSlotFadeInMs (index, 0.0);
    processor.setSlotFadeOutMs (index, 0.0);
    processor.setSlotFadeEnabled (index, true);
}

/** Two armed gains with instant fades, published in the channel by a first block. */
void prepareTwoArmedGains (VintaroAudioProcessor& processor)
{
    processor.prepareToPlay (48000.0, 64);
    for (int i = 0; i < 2; ++i)
    {
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but runs on.
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        armWithInstantFades (processor, i);
    }
    processConstant (processor, 64, 64, 0.1f, 0.1f);
}
} // namespace

#if JUCE_WINDOWS
TEST_F (RampChannelTest, BlockIsANamedMappingOfTheLogonSessionWithTheLayoutSize)
{
    const auto name = SharedMemoryBlock::platformName (RampChannel::sharedName);
    EXPECT_TRUE (name.startsWith ("Local\\Vintaro_RampChannel_v5_2688")) << name;
    HANDLE mapping = OpenFileMappingW (FILE_MAP_READ, FALSE, name.toWideCharPointer());
    ASSERT_NE (mapping, nullptr);
    // A length of 0 maps the whole object, so the region queried below reflects its real size:
    // 10752 bytes fill three 4096-byte pages, 12288 in all.
    void* view = MapViewOfFile (mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE (view, nullptr);
    MEMORY_BASIC_INFORMATION info {};
    ASSERT_NE (VirtualQuery (view, &info, sizeof (info)), 0u);
    UnmapViewOfFile (view);
    CloseHandle (mapping);
    // Whole pages: the layout's 10752 bytes and no more than the page that ends them.
    EXPECT_GE (info.RegionSize, 10752u);
    EXPECT_LT (info.RegionSize, 10752u + 4096u);
}
#else
TEST_F (RampChannelTest, BlockIsPrivateToTheUserAndHasTheLayoutSize)
{
    struct stat info {};
    // Opened without O_CREAT, so this succeeds only if the fixture's block already exists under
    // that name. The size expected below is 2688 words of 4 bytes.
    const int fd = shm_open (SharedMemoryBlock::platformName (RampChannel::sharedName).toRawUTF8(), O_RDONLY, 0);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (fstat (fd, &info), 0);
    close (fd);
    EXPECT_EQ (info.st_size, 10752);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (info.st_uid, geteuid());
}
#endif

TEST_F (RampChannelTest, SlotsAreClaimedInOrderReleasedAndReused)
{
    RampChannel first, second, third;
    ASSERT_TRUE (first.open() && second.open() && third.open());
    EXPECT_EQ (first.acquireSlot(), 1);
    // Acquiring again returns the slot already held instead of claiming a second one.
    EXPECT_EQ (first.acquireSlot(), 1);
    EXPECT_EQ (second.acquireSlot(), 2);
    EXPECT_TRUE (first.ownsSlot (1));
    EXPECT_FALSE (first.ownsSlot (2));
    EXPECT_EQ (raw.words()[RampChannel::processIdWord (1)], SessionClock::processId());
    EXPECT_EQ (first.liveSlots(), (std::vector<int> { 1, 2 }));

    first.releaseSlot();
    EXPECT_EQ (raw.words()[RampChannel::tokenWord (1)], 0);
    EXPECT_EQ (raw.words()[RampChannel::heartbeatWord (1)], 0);
    // The lowest free slot is handed out first, so the released slot 1 goes to the third channel
    // rather than slot 3.
    EXPECT_EQ (third.acquireSlot(), 1);
    EXPECT_EQ (second.liveSlots(), (std::vector<int> { 1, 2 }));
}

TEST_F (RampChannelTest, FreeSlotsArePreferredAndStaleOnesTakenOverOnlyWhenNoneIsFree)
{
    // Slots 1 to 3 are stale, 4 stays free from the wipe, and 5 up to the last are live. The
    // claims must therefore give 4 first, then 1, 2 and 3, and then 0 for the surplus channel.
    for (int s = 1; s <= 3; ++s)
        raw.setOwner (s, 1000 + s, staleAge);
    for (int s = 5; s <= RampChannel::numSlots; ++s)
        raw.setOwner (s, 2000 + s, 0);

    RampChannel a, b, c, d;
    ASSERT_TRUE (a.open() && b.open() && c.open() && d.open());
    EXPECT_EQ (a.acquireSlot(), 4);
    EXPECT_EQ (b.acquireSlot(), 1);
    EXPECT_EQ (c.acquireSlot(), 2);

    // The taker's words replace the stale owner's, and the slot is live again.
    EXPECT_TRUE (b.ownsSlot (1));
    EXPECT_EQ (raw.words()[RampChannel::processIdWord (1)], SessionClock::processId());
    EXPECT_LT (SessionClock::tickCountMs() - (uint32_t) raw.words()[RampChannel::heartbeatWord (1)], 1000u);
    // Reading needs no slot of one's own: d has not claimed one yet.
    const auto live = d.liveSlots();
    EXPECT_NE (std::find (live.begin(), live.end(), 1), live.end());

    // Live owners are never displaced.
    EXPECT_EQ (d.acquireSlot(), 3);
    RampChannel surplus;
    ASSERT_TRUE (surplus.open());
    EXPECT_EQ (surplus.acquireSlot(), 0);
    EXPECT_EQ (raw.words()[RampChannel::tokenWord (5)], 2005);
}

TEST_F (RampChannelTest, ExactlyOneOfSeveralClaimantsRacingForAStaleSlotGetsIt)
{
    constexpr int numClaimants = 4;
    constexpr int staleSlot = 17;
    std::vector<std::unique_ptr<RampChannel>> claimants;
    for (int i = 0; i < numClaimants; ++i)
    {
        claimants.push_back (std::make_unique<RampChannel>());
        ASSERT_TRUE (claimants.back()->open());
    }

    for (int round = 0; round < 300; ++round)
    {
        // Each round leaves slot 17 as the only one that can be taken, so one claimant must get it
        // and the other three must come away with 0.
        for (int s = 1; s <= RampChannel::numSlots; ++s)
            raw.setOwner (s, 5000 + s, s == staleSlot ? staleAge : 0);

        std::atomic<int> ready { 0 };
        std::atomic<bool> go { false };
        std::vector<int> results (numClaimants, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < numClaimants; ++i)
            threads.emplace_back ([&, i]
            {
                ++ready;
                while (! go.load())
                    std::this_thread::yield();
                // Each thread writes only its own element, and the vector is read after the joins,
                // so no lock is needed.
                results[(size_t) i] = claimants[(size_t) i]->acquireSlot();
            });
        // Waits until every thread is spinning on the flag. Otherwise the first thread could
        // finish its claim before the last has started, and there would be no race.
        while (ready.load() < numClaimants)
            std::this_thread::yield();
        go = true;
        for (auto& t : threads)
            t.join();

        ASSERT_EQ (std::count (results.begin(), results.end(), staleSlot), 1) << "round " << round;
        ASSERT_EQ (std::count (results.begin(), results.end(), 0), numClaimants - 1) << "round " << round;
        const auto winner = (size_t) (std::find (results.begin(), results.end(), staleSlot) - results.begin());
        ASSERT_TRUE (claimants[winner]->ownsSlot (staleSlot));
        // A channel remembers its slot, and acquireSlot would return it again without claiming
        // anything. Releasing makes the winner compete afresh in the next round.
        claimants[winner]->releaseSlot();
    }
}

TEST_F (RampChannelTest, SeveralProcessesStartingAtOnceClaimDistinctSlotsFreeOnesFirst)
{
    // 8 free slots (25..32) and 24 stale ones for 12 claimants: 4 must take stale slots over.
    for (int s = 1; s <= 24; ++s)
        raw.setOwner (s, 3000 + s, staleAge);

    constexpr int numPeers = 12;
    // One start time for all peers, far enough ahead for twelve programs to launch. Each then
    // holds its slot for 3000 ms, so the claims overlap and no peer can reuse a slot that another
    // has given back.
    const uint32_t startAt = SessionClock::tickCountMs() + 2500;
    std::vector<std::unique_ptr<ClaimingPeer>> peers;
    for (int i = 0; i < numPeers; ++i)
    {
        peers.push_back (std::make_unique<ClaimingPeer> (startAt, 3000));
        ASSERT_TRUE (peers.back()->started);
    }

    std::set<int> slots;
    for (auto& peer : peers)
    {
        ASSERT_TRUE (peer->process.waitForProcessToFinish (20000));
        const auto output = peer->process.readAllProcessOutput();
        const int slot = numberAfter (output, "slot");
        EXPECT_GE (slot, 1) << output;
        EXPECT_EQ (numberAfter (output, "owned"), 1) << output; // nobody took it while held
        slots.insert (slot);
    }
    // The set drops duplicates, so twelve elements mean twelve different slots.
    EXPECT_EQ ((int) slots.size(), numPeers);
    for (int s = 25; s <= 32; ++s)
        EXPECT_EQ (slots.count (s), 1u) << "free slot " << s << " was left while stale ones were taken";
}

TEST_F (RampChannelTest, AnOwnerWhoseSlotWasTakenOverNoticesAndMovesToAnother)
{
    RampChannel stalled, taker;
    ASSERT_TRUE (stalled.open() && taker.open());
    int slot = 0;
    // The slot is returned through the argument, while the result says whether the channel owns
    // one afterwards.
    ASSERT_TRUE (stalled.reacquireIfLost (slot)); // no slot yet: acquires one
    EXPECT_EQ (slot, 1);
    EXPECT_TRUE (stalled.reacquireIfLost (slot));
    EXPECT_EQ (slot, 1);

    // Its heartbeat stops while every other slot is busy: the taker gets slot 1.
    for (int s = 2; s <= RampChannel::numSlots; ++s)
        raw.setOwner (s, 4000 + s, 0);
    // Only the heartbeat is aged. The token still names the stalled channel until the taker
    // replaces it, just as when an owner hangs.
    raw.words()[RampChannel::heartbeatWord (1)] = (int32_t) (SessionClock::tickCountMs() - staleAge);
    ASSERT_EQ (taker.acquireSlot(), 1);
    EXPECT_FALSE (stalled.ownsSlot (1));
    EXPECT_EQ (stalled.acquireSlot(), 1); // still remembered until it checks

    // Nothing free: it owns nothing and leaves the taker's words alone.
    const int32_t takersHeartbeat = raw.words()[RampChannel::heartbeatWord (1)];
    EXPECT_FALSE (stalled.reacquireIfLost (slot));
    EXPECT_EQ (slot, 0);
    EXPECT_EQ (stalled.getOwnedSlot(), 0);
    // Releasing after the loss must not clear the words, which now belong to the taker. Both
    // channels live in this process and write the same process id, so that word cannot tell them
    // apart.
    stalled.releaseSlot();
    EXPECT_TRUE (taker.ownsSlot (1));
    EXPECT_EQ (raw.words()[RampChannel::heartbeatWord (1)], takersHeartbeat);
    EXPECT_EQ (raw.words()[RampChannel::processIdWord (1)], SessionClock::processId());

    // Once a slot frees up, the next check claims it.
    raw.words()[RampChannel::tokenWord (9)] = 0;
    // A zero token alone makes slot 9 free; its heartbeat is still the fresh one written above.
    EXPECT_TRUE (stalled.reacquireIfLost (slot));
    EXPECT_EQ (slot, 9);
    EXPECT_TRUE (stalled.ownsSlot (9));
}

TEST_F (RampChannelTest, EntriesCountsAndCommandsUseTheSharedWords)
{
    RampChannel owner, sender;
    ASSERT_TRUE (owner.open() && sender.open());
    const int slot = owner.acquireSlot();
    ASSERT_EQ (slot, 1);

    owner.publishEntry (slot, 3, 1000123, 7, 0.4567f);
    // The offsets are written out as numbers to pin the layout that other processes share. A slot
    // spans 81 words, a count and 16 entries of 5 words, so entry 3 of slot 1 starts at 81 + 16 +
    // 15 = 112.
    EXPECT_EQ (raw.words()[81 * 1 + 16 + 5 * 3], 1000123);
    EXPECT_EQ (raw.words()[81 * 1 + 17 + 5 * 3], 7);
    // Levels are stored in thousandths and cut off, not rounded: 0.4567 becomes 456 and reads back
    // as 0.456.
    EXPECT_EQ (raw.words()[81 * 1 + 18 + 5 * 3], 456);
    EXPECT_FLOAT_EQ (sender.rampLevel (slot, 3), 0.456f);

    struct Case { int count, stored; };
    // Counts are clamped to the 16 entries a slot has room for: 20 is stored as 16 and -1 as 0.
    for (const auto& c : { Case { 20, 16 }, Case { -1, 0 }, Case { 4, 4 } })
    {
        owner.publishEntryCount (slot, c.count);
        EXPECT_EQ (raw.words()[81 * 1 + 15], c.stored);
    }

    sender.requestRamp (slot, 3, true);
    // The sequence number rises by one with each request, on or off, so the owner can tell a new
    // command from one it has already taken.
    EXPECT_EQ (owner.rampCommandSeq (slot, 3), 1);
    EXPECT_TRUE (owner.rampRequested (slot, 3));
    sender.requestRamp (slot, 3, false);
    EXPECT_EQ (owner.rampCommandSeq (slot, 3), 2);
    EXPECT_FALSE (owner.rampRequested (slot, 3));

    // Out-of-range slots and entries are inert.
    for (int badSlot : { 0, 33, -5 })
    {
        // Slots run from 1 to 32, so 0 and 33 test both edges.
        sender.requestRamp (badSlot, 0, true);
        EXPECT_EQ (sender.rampCount (badSlot), 0);
        EXPECT_EQ (sender.rampInstanceUid (badSlot, 0), 0);
    }
    // Entries run from 0 to 15. Entry 16 of slot 1 would start at word 81 + 16 + 80 = 177, which
    // is the count word of slot 2.
    sender.requestRamp (slot, 16, true);
    EXPECT_EQ (sender.rampCommandSeq (slot, 16), 0);
    EXPECT_EQ (raw.words()[81 * 2 + 15], 0); // entry 16 would have been the next slot's count
}

TEST_F (RampChannelTest, GarbageInTheBlockIsReadSafely)
{
    // A fixed seed gives the same garbage on each run, so a failure can be repeated.
    juce::Random random (42);
    for (int i = 0; i < RampChannel::numWords; ++i)
        raw.words()[i] = random.nextInt();
    const auto now = (int32_t) SessionClock::tickCountMs();
    for (int s = 1; s <= 32; ++s)
    {
        // Even slots get a huge count and odd ones a negative count; used unclamped, the first
        // would send a loop over the entries far past the end of the block.
        raw.words()[RampChannel::countWord (s)] = s % 2 == 0 ? 1 << 30 : -7;
        raw.words()[RampChannel::heartbeatWord (s)] = now;
    }
    raw.words()[RampChannel::tokenWord (5)] = 0; // fresh heartbeat, but nobody owns it

    RampChannel reader;
    ASSERT_TRUE (reader.open());
    const auto live = reader.liveSlots();
    EXPECT_EQ (std::find (live.begin(), live.end(), 5), live.end());
    for (int s = 1; s <= 32; ++s)
    {
        EXPECT_GE (reader.rampCount (s), 0);
        EXPECT_LE (reader.rampCount (s), 16);
    }

    // A processor still claims the free slot and its own commands work.
    VintaroAudioProcessor processor;
    // The other slots have a nonzero token and a fresh heartbeat, so slot 5 is the only one left
    // to claim, although its entries still hold garbage.
    EXPECT_EQ (processor.getChannelSlot(), 5);
}

TEST_F (RampChannelTest, TwoInstancesInOneProcessEngageEachOthersSlots)
{
    VintaroAudioProcessor a, b;
    EXPECT_NE (a.getChannelSlot(), 0);
    EXPECT_NE (a.getChannelSlot(), b.getChannelSlot());

    a.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (a.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*a.getSlotInstance (0), 0, 1.0f);
    armWithInstantFades (a, 0);
    processConstant (a, 128, 64, 0.25f, 0.25f); // publishes the entry, takes the counters
    // An armed slot rests at mix 0 until a command engages it.
    ASSERT_EQ (a.getSlotCurrentMix (0), 0.0f);

    RampChannel view;
    ASSERT_TRUE (view.open());
    EXPECT_TRUE (channelShows (view, a.getInstUid(), a.getSlotUid (0)));

    // The counter is read before the request because only its change matters: one request must
    // raise it by exactly one.
    const int seqBefore = view.rampCommandSeq (a.getChannelSlot(), 0);
    b.setRampEngagedByKey (a.getSlotKey (0), true);
    EXPECT_EQ (view.rampCommandSeq (a.getChannelSlot(), 0), seqBefore + 1);
    auto out = processConstant (a, 64, 64, 0.25f, 0.25f);
    EXPECT_EQ (a.getSlotCurrentMix (0), 1.0f);
    // At full mix the test gain doubles the input with its parameter at 1, so 0.25 becomes 0.5.
    // The exact value shows that no dry signal remains.
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
    processConstant (a, 64, 64, 0.25f, 0.25f); // levels are published at the start of a block
    EXPECT_EQ (view.rampLevel (a.getChannelSlot(), 0), 1.0f);

    b.setRampEngagedByKey (a.getSlotKey (0), false);
    processConstant (a, 64, 64, 0.25f, 0.25f);
    EXPECT_EQ (a.getSlotCurrentMix (0), 0.0f);
}

TEST_F (RampChannelTest, AnInstanceApartFromTheSessionLeavesNoTraceAndTriggersOnlyItsOwnChain)
{
    VintaroAudioProcessor live, apart { VintaroAudioProcessor::Session::apart };
    // An instance apart from the session holds no slot, so other instances cannot find it through
    // the channel.
    EXPECT_EQ (apart.getChannelSlot(), 0);
    for (auto* p : { &live, &apart })
    {
        p->prepareToPlay (48000.0, 32);
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
            armWithInstantFades (*p, i);
        }
        processConstant (*p, 32, 32, 0.1f, 0.1f);
    }
    // Taken after both instances have been set up and have run a block, so later differences come
    // from the triggers and the blocks below.
    std::vector<int32_t> before (raw.words(), raw.words() + RampChannel::numWords);

    // Bound to a partner in the live instance and to one in its own chain: only its own moves.
    apart.setRampBinding (apart.getSlotKey (0), live.getSlotKey (0));
    apart.setRampBinding (apart.getSlotKey (1), apart.getSlotKey (0));
    apart.triggerRamp (0, true);
    apart.triggerRamp (1, true);
    for (auto* p : { &live, &apart })
        processConstant (*p, 32, 32, 0.1f, 0.1f);
    EXPECT_EQ (apart.getSlotCurrentMix (0), 1.0f);
    EXPECT_EQ (apart.getSlotCurrentMix (1), 1.0f);
    EXPECT_EQ (live.getSlotCurrentMix (0), 0.0f);

    // Its hotkeys are kept for its state; none is registered.
    HotkeyCombo combo;
    combo.keyCode = juce::KeyPress::F5Key;
    combo.ctrl = true;
    EXPECT_TRUE (apart.setSlotStartHotkey (0, combo));
    EXPECT_TRUE (apart.getSlotStartHotkey (0) == combo);
    apart.clearSlotStartHotkey (0);

    // The channel holds the live instance's blocks as they were, levels aside.
    const int liveSlot = live.getChannelSlot();
    // The live instance keeps running, so its heartbeat and the level word, field 2, of its two
    // entries may change. Every other word must match, including the command counters, where a
    // request from the other instance would show.
    for (int w = 0; w < RampChannel::numWords; ++w)
        if (w != RampChannel::heartbeatWord (liveSlot) && w != RampChannel::entryWord (liveSlot, 0, 2)
            && w != RampChannel::entryWord (liveSlot, 1, 2))
            EXPECT_EQ (raw.words()[w], before[(size_t) w]) << "word " << w;
    RampBindings::getFile().deleteFile();
}

TEST_F (RampChannelTest, CommandsThatRaceWithAChainChangeAreDropped)
{
    VintaroAudioProcessor a, b;
    prepareTwoArmedGains (a);

    // Entry 1 is the second slot; after the move it would be the first one.
    b.setRampEngagedByKey (a.getSlotKey (1), true);
    // No block runs between the command and the move, so the command is still pending when the
    // order changes. It names its target by entry position, and following it now could engage the
    // wrong slot; neither may engage.
    a.moveSlot (1, 0);
    processConstant (a, 64, 64, 0.1f, 0.1f);
    EXPECT_EQ (a.getSlotCurrentMix (0), 0.0f);
    EXPECT_EQ (a.getSlotCurrentMix (1), 0.0f);
}

TEST_F (RampChannelTest, SlotsMovedWhileBlocksRunNeverTakeTheirNeighboursCommands)
{
    VintaroAudioProcessor a, b;
    prepareTwoArmedGains (a);
    // The first slot's entry holds a command to engage, the second's none: a block that ran
    // between a move and its resync would hand each slot the other's.
    const int engagedUid = a.getSlotUid (0);
    b.setRampEngagedByKey (a.getSlotKey (0), true);
    processConstant (a, 64, 64, 0.1f, 0.1f);
    ASSERT_TRUE (a.isSlotRampEngaged (0));

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        while (! done.load())
            processConstant (a, 64, 64, 0.1f, 0.1f);
    });
    int wrong = 0;
    for (int i = 0; i < 400; ++i)
    {
        a.moveSlot (0, 1);
        // Gives the audio thread time to run blocks between two moves, so that they meet the chain
        // in different states.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
        const int engaged = a.findSlotByUid (engagedUid);
        // With two slots the other index is 1 - engaged. Mismatches are counted rather than
        // asserted, because returning from the loop would destroy a thread that is still joinable
        // and end the program.
        if (! a.isSlotRampEngaged (engaged) || a.isSlotRampEngaged (1 - engaged))
            ++wrong;
    }
    done = true;
    audio.join();
    EXPECT_EQ (wrong, 0);
}

TEST_F (RampChannelTest, AnotherProcessTakesCommandsThroughTheSharedMemory)
{
    Peer peer (777001, 5, 8000);
    ASSERT_TRUE (peer.started);

    VintaroAudioProcessor processor;
    RampChannel view;
    ASSERT_TRUE (view.open());
    // The peer needs time to start and publish its entry. The limit of 5000 ms stays below its
    // lifetime of 8000 ms, so it is still running when the command is sent.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return channelShows (view, 777001, 5); }, 5000));

    // The key is the instance uid and the slot uid joined by a colon, the same two numbers the
    // peer was started with.
    processor.setRampEngagedByKey ("777001:5", true);
    const auto output = peer.finish();
    EXPECT_TRUE (output.contains ("engaged 1")) << output;
}

TEST_F (RampChannelTest, AStaleOwnerDisappearsAfterTwoSecondsAndItsSlotIsTakenOver)
{
    // The peer lives for 100 ms without refreshing its heartbeat and leaves its slot claimed on
    // exit, like a program that crashed.
    Peer peer (777002, 9, 100, false);
    ASSERT_TRUE (peer.started);
    const auto output = peer.finish();
    ASSERT_TRUE (output.startsWith ("slot 1")) << output;

    RampChannel view;
    ASSERT_TRUE (view.open());
    // With no later heartbeats, this word still holds the time of the claim, from which the two
    // seconds are measured.
    const auto claimedAt = (uint32_t) raw.words()[RampChannel::heartbeatWord (1)];
    EXPECT_TRUE (pumpMessagesUntil ([&] { return view.liveSlots().empty(); }, 4000));
    // The wait above limits how late the slot may disappear; this checks that it didn't happen too
    // early.
    EXPECT_GE (SessionClock::tickCountMs() - claimedAt, 2000u);

    // A stale slot is taken over once no slot is free.
    for (int s = 2; s <= RampChannel::numSlots; ++s)
        raw.setOwner (s, 6000 + s, 0);
    EXPECT_EQ (view.acquireSlot(), 1);
    EXPECT_TRUE (view.ownsSlot (1));
}

TEST_F (RampChannelTest, APartnerInAnotherInstanceEngagesInItsOwnersNextBlock)
{
    VintaroAudioProcessor a, b;
    for (auto* p : { &a, &b })
    {
        p->prepareToPlay (48000.0, 32);
        ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        armWithInstantFades (*p, 0);
        processConstant (*p, 32, 32, 0.1f, 0.1f);
    }

    a.setRampBinding (a.getSlotKey (0), b.getSlotKey (0));
    a.triggerRamp (0, true);
    processConstant (a, 32, 32, 0.1f, 0.1f);
    EXPECT_EQ (a.getSlotCurrentMix (0), 1.0f);
    // Only the command has been sent so far. The partner's mix changes in its own instance's
    // block, so it stays at 0 until b runs one.
    EXPECT_EQ (b.getSlotCurrentMix (0), 0.0f);
    processConstant (b, 32, 32, 0.1f, 0.1f);
    EXPECT_EQ (b.getSlotCurrentMix (0), 1.0f);
}

TEST_F (RampChannelTest, AnIdleInstanceStaysLiveThroughItsTimer)
{
    VintaroAudioProcessor idle; // never processes audio
    const int slot = idle.getChannelSlot();
    ASSERT_GE (slot, 1);

    // Longer than the two seconds after which a slot goes stale. As no audio runs, the slot can
    // only be live at the end if the heartbeat was refreshed from the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2600);
    RampChannel view;
    ASSERT_TRUE (view.open());
    const auto live = view.liveSlots();
    EXPECT_NE (std::find (live.begin(), live.end(), slot), live.end());
}

TEST_F (RampChannelTest, AnInstanceWhoseSlotWasTakenOverTakesAnotherAndStaysReachable)
{
    VintaroAudioProcessor a, b;
    a.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (a.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*a.getSlotInstance (0), 0, 1.0f);
    armWithInstantFades (a, 0);
    const int lost = a.getChannelSlot();
    ASSERT_NE (lost, 0);

    // Another instance claimed the slot while this one's heartbeats lapsed.
    raw.words()[RampChannel::tokenWord (lost)] = 0x5eed;
    // No block is processed during this wait, so the move to a new slot has to come from the
    // message loop.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return a.getChannelSlot() != lost && a.getChannelSlot() != 0; }, 2000));
    EXPECT_NE (a.getChannelSlot(), b.getChannelSlot());

    processConstant (a, 128, 64, 0.25f, 0.25f); // publishes the entry in the new slot
    RampChannel view;
    ASSERT_TRUE (view.open());
    EXPECT_TRUE (channelShows (view, a.getInstUid(), a.getSlotUid (0)));
    // The key is made of uids, not of the channel slot, so b still reaches the instance after it
    // has moved.
    b.setRampEngagedByKey (a.getSlotKey (0), true);
    processConstant (a, 64, 64, 0.25f, 0.25f);
    EXPECT_EQ (a.getSlotCurrentMix (0), 1.0f);
}
