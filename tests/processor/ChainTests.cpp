/*
 * Checks how the processor manages its list of plug-in slots: adding, refusing, moving, disabling,
 * removing and naming them, and the uids, keys, latency and fade times that go with them. Order is
 * tested through the audio as well as through the getters, with marker plug-ins that each append a
 * digit to the signal. The fixture prepares a processor for each test, so uids start at 1.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Says that the plug-in's channel layout does not suit this host. The refusal test compares the
// full error text, so this must match the processor's wording exactly. The UTF-8 wrapper is needed
// because juce::String takes a plain char pointer as ASCII.
const juce::String layoutRefused = juce::String (juce::CharPointer_UTF8 (
    u8"该插件要求的声道布局与本宿主不兼容（可能强制需要额外的侧链输入总线）。"));

class ChainTest : public ::testing::Test
{
protected:
    // Runs before each test body, so a plug-in is always added to a processor that already knows
    // its rate and block size.
    void SetUp() override { processor.prepareToPlay (48000.0, 256); }

    /** Loads three markers with digits 1, 2, 3 (named A, B, C). */
    void addMarkers()
    {
        const char* names[] = { "A", "B", "C" };
        for (int digit = 1; digit <= 3; ++digit)
        {
            ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestMarker")));
            const int index = processor.getNumSlots() - 1;
            // A marker multiplies its input by ten and adds its digit, set as digit / 9. From
            // silence the chain A, B, C gives 1, then 12, then 123.
            setPluginParameter (*processor.getSlotInstance (index), 0, (float) digit / 9.0f);
            processor.setSlotDisplayName (index, names[digit - 1]);
        }
    }

    juce::String slotNames() const
    {
        juce::String names;
        for (int i = 0; i < processor.getNumSlots(); ++i)
            names << processor.getSlotDisplayName (i);
        return names;
    }

    /** From silence, a chain of markers outputs its digits in chain order. */
    float markerReading() { return processConstant (processor, 16, 16, 0.0f, 0.0f).getSample (0, 15); }

    VintaroAudioProcessor processor;
};
} // namespace

TEST_F (ChainTest, AppendedSlotsGetFreshUidsThatAreNeverReused)
{
    const auto gain = TestPlugins::describe ("VintaroTestGain");
    const int generation = processor.getChainGeneration();

    ASSERT_TRUE (processor.addPluginToChain (gain));
    ASSERT_TRUE (processor.addPluginToChain (gain));
    EXPECT_EQ (processor.getSlotUid (0), 1);
    EXPECT_EQ (processor.getSlotUid (1), 2);
    EXPECT_EQ (processor.getSlotDisplayName (0), gain.name);
    EXPECT_TRUE (processor.getLastLoadError().isEmpty());

    processor.removeSlot (0);
    ASSERT_TRUE (processor.addPluginToChain (gain));
    // The remaining slot moves to index 0 but keeps uid 2. The new slot gets 3, because the freed
    // 1 is not handed out again.
    EXPECT_EQ (processor.getSlotUid (0), 2);
    EXPECT_EQ (processor.getSlotUid (1), 3);
    // Three additions and one removal raise the generation by one each.
    EXPECT_EQ (processor.getChainGeneration(), generation + 4);
    EXPECT_EQ (processor.getSlotKey (1), juce::String (processor.getInstUid()) + ":3");
}

TEST_F (ChainTest, MonoOnlyPluginLoadsWithNoticeOnlyInStereoMode)
{
    const auto mono = TestPlugins::describe ("VintaroTestMono");

    ASSERT_TRUE (processor.addPluginToChain (mono));
    EXPECT_TRUE (processor.getPendingNotice().startsWith (juce::CharPointer_UTF8 (u8"这是一个单声道插件，已按单声道加载。")));
    // Reading the notice does not clear it, so both checks see the same text. It ends with a blank
    // line and the plug-in's name.
    EXPECT_TRUE (processor.getPendingNotice().endsWith ("\n\n" + mono.name));
    EXPECT_EQ (processor.getSlotInstance (0)->getTotalNumInputChannels(), 1);

    processor.setMonoProcessing (true);
    ASSERT_TRUE (processor.addPluginToChain (mono));
    // In mono mode a mono plug-in is nothing to point out, and the notice from the first load no
    // longer stands.
    EXPECT_TRUE (processor.getPendingNotice().isEmpty());
}

TEST_F (ChainTest, PluginsThatRefuseStereoAndMonoAreNotAdded)
{
    struct Case { const char* bundle; int ins, outs; };
    for (const auto& c : { Case { "VintaroTestSidechain", 2, 2 }, Case { "VintaroTestQuad", 4, 4 } })
    {
        const auto description = TestPlugins::describe (c.bundle);
        // A slot is already there, so the count afterwards shows that a refusal neither adds a
        // slot nor harms an existing one.
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));

        EXPECT_FALSE (processor.addPluginToChain (description)) << c.bundle;
        // The full text is message, name and channel counts, joined by bars, and for the
        // four-channel plug-in it ends in "in=4 out=4".
        EXPECT_EQ (processor.getLastLoadError(),
                   layoutRefused + " | " + description.name + " | in=" + juce::String (c.ins) + " out=" + juce::String (c.outs));
        EXPECT_EQ (processor.getNumSlots(), 1);
        processor.removeSlot (0);
    }
}

TEST_F (ChainTest, UnloadablePluginReportsFrameworkErrorNameFileAndChannels)
{
    auto description = TestPlugins::describe ("VintaroTestGain");
    // Only the path is changed, so the name and channel counts in the error still come from the
    // description.
    description.fileOrIdentifier = "/nonexistent/Gone.vst3";

    EXPECT_FALSE (processor.addPluginToChain (description));
    // The text before the first bar comes from the framework, so only the part after it is
    // compared.
    EXPECT_TRUE (processor.getLastLoadError().endsWith (" | " + description.name + " | /nonexistent/Gone.vst3 | in=2 out=2"))
        << processor.getLastLoadError();
    EXPECT_EQ (processor.getNumSlots(), 0);

    // A later success has to clear the earlier error.
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    EXPECT_TRUE (processor.getLastLoadError().isEmpty());
}

TEST_F (ChainTest, MovingSlotsChangesTheOrderTheSignalTakes)
{
    addMarkers();
    ASSERT_EQ (slotNames(), "ABC");
    EXPECT_FLOAT_EQ (markerReading(), 123.0f);

    struct Case { int from, to; const char* names; float reading; };
    // The cases build on each other, each starting from the order the last one left. A move takes
    // the slot out and inserts it at the target: 0 to 2 turns ABC into BCA, where a swap would
    // give CBA. Index 3 is past the end and -1 before the start, so both change nothing.
    const Case cases[] = { { 0, 2, "BCA", 231.0f }, { 2, 0, "ABC", 123.0f }, { 2, 0, "CAB", 312.0f },
                           { 1, 1, "CAB", 312.0f }, { 0, 3, "CAB", 312.0f }, { -1, 0, "CAB", 312.0f } };
    for (const auto& c : cases)
    {
        processor.moveSlot (c.from, c.to);
        EXPECT_EQ (slotNames(), c.names) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ (markerReading(), c.reading) << c.from << "->" << c.to;
    }
}

TEST_F (ChainTest, DisabledAndRemovedSlotsLeaveTheSignalAtTheNextBlock)
{
    addMarkers();
    processor.setSlotEnabled (1, false);
    EXPECT_FALSE (processor.isSlotEnabled (1));
    // With B out, the signal goes from 1 straight to 1 × 10 + 3 = 13.
    EXPECT_FLOAT_EQ (markerReading(), 13.0f);

    processor.setSlotEnabled (1, true);
    processor.removeSlot (0);
    EXPECT_EQ (slotNames(), "BC");
    EXPECT_FLOAT_EQ (markerReading(), 23.0f);
}

TEST_F (ChainTest, IndicesOutsideTheChainChangeNothingAndGiveDefaults)
{
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    const int generation = processor.getChainGeneration();

    // With one slot, 1 is the first index past the end.
    for (int index : { -1, 1, 1000 })
    {
        processor.removeSlot (index);
        processor.setSlotEnabled (index, false);
        processor.setSlotDisplayName (index, "X");
        processor.setSlotFadeEnabled (index, true);
        processor.setSlotFadeInMs (index, 10.0);

        EXPECT_EQ (processor.getSlotInstance (index), nullptr);
        EXPECT_EQ (processor.getSlotDisplayName (index), "");
        EXPECT_FALSE (processor.isSlotEnabled (index));
        EXPECT_FALSE (processor.isSlotMissing (index));
        EXPECT_EQ (processor.getSlotUid (index), 0);
        EXPECT_EQ (processor.getSlotKey (index), "");
        EXPECT_FALSE (processor.isSlotFadeEnabled (index));
        EXPECT_EQ (processor.getSlotFadeInMs (index), 0.0);
        // The fade-out time falls back to 2000 ms, unlike the other getters here, which give zero,
        // false, empty or null.
        EXPECT_EQ (processor.getSlotFadeOutMs (index), 2000.0);
        EXPECT_EQ (processor.getSlotCurrentMix (index), 0.0f);
    }

    EXPECT_EQ (processor.getNumSlots(), 1);
    // Ignored calls must not count as changes to the chain.
    EXPECT_EQ (processor.getChainGeneration(), generation);
    EXPECT_TRUE (processor.isSlotEnabled (0));
}

TEST_F (ChainTest, SlotKeysNameOnlyThisInstancesSlots)
{
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    const juce::String inst (processor.getInstUid());

    struct Case { juce::String key; int index; };
    // A key is the instance uid, a colon and the slot uid. An unknown slot, another instance's
    // uid, a missing colon and a missing instance part all give -1.
    const Case cases[] = { { inst + ":2", 1 }, { inst + ":1", 0 }, { inst + ":7", -1 },
                           { juce::String (processor.getInstUid() + 1) + ":1", -1 }, { inst, -1 },
                           { ":1", -1 }, { "", -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (processor.findSlotByKey (c.key), c.index) << c.key;

    EXPECT_EQ (processor.findSlotByUid (2), 1);
    EXPECT_EQ (processor.findSlotByUid (9), -1);
}

TEST_F (ChainTest, DisplayNamesAreTrimmedAndBlankNamesIgnored)
{
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    processor.setSlotDisplayName (0, "  Vocal  ");
    EXPECT_EQ (processor.getSlotDisplayName (0), "Vocal");
    // Trimming leaves nothing of this name, so the earlier one stays.
    processor.setSlotDisplayName (0, "   ");
    EXPECT_EQ (processor.getSlotDisplayName (0), "Vocal");
}

TEST_F (ChainTest, ReportedLatencyIsTheSumOfEnabledSlotsAndFollowsRuntimeChanges)
{
    const auto latency = TestPlugins::describe ("VintaroTestLatency");
    ASSERT_TRUE (processor.addPluginToChain (latency));
    ASSERT_TRUE (processor.addPluginToChain (latency));
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    // Both latency fixtures start at 100 samples and the gain adds none.
    EXPECT_EQ (processor.getLatencySamples(), 200);

    setPluginParameter (*processor.getSlotInstance (1), 0, 0.25f);
    // 0.25 stands for 250 samples, so the sum becomes 100 + 250 = 350 once the change has come
    // through the message loop.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.getLatencySamples() == 350; }))
        << processor.getLatencySamples();

    processor.setSlotEnabled (0, false);
    EXPECT_EQ (processor.getLatencySamples(), 250);

    // A slot that is faded out and skipped still counts.
    processor.setSlotFadeOutMs (1, 0.0);
    processor.setSlotFadeEnabled (1, true);
    processConstant (processor, 64, 64, 0.1f, 0.1f);
    EXPECT_EQ (processor.getSlotCurrentMix (1), 0.0f);
    // Recalculates on purpose, so the next check cannot pass on a figure left from before the
    // fade.
    processor.updateLatency();
    EXPECT_EQ (processor.getLatencySamples(), 250);

    processor.removeSlot (1);
    // What remains is a disabled latency slot, which does not count, and the gain.
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST_F (ChainTest, FadeTimesAreClampedAndWhatIsNotANumberCountsAsZero)
{
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    struct Case { double ms, expected; };
    const Case cases[] = { { 150.0, 150.0 }, { -5.0, 0.0 }, { 1.0e9, 6000.0 },
                           { std::numeric_limits<double>::quiet_NaN(), 0.0 },
                           { std::numeric_limits<double>::infinity(), 6000.0 } };
    for (const auto& c : cases)
    {
        processor.setSlotFadeInMs (0, c.ms);
        processor.setSlotFadeOutMs (0, c.ms);
        EXPECT_EQ (processor.getSlotFadeInMs (0), c.expected) << c.ms;
        EXPECT_EQ (processor.getSlotFadeOutMs (0), c.expected) << c.ms;
    }
    // The slot still ramps and ends on its target.
    processor.setSlotFadeInMs (0, std::numeric_limits<double>::quiet_NaN());
    processor.setSlotFadeEnabled (0, true);
    processor.triggerRamp (0, true);
    processConstant (processor, 64, 64, 0.1f, 0.1f);
    EXPECT_EQ (processor.getSlotCurrentMix (0), 1.0f);
}
