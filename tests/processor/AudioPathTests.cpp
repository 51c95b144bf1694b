#include "plugin/hosting/PluginTiming.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Processes a test signal in the given block sizes, checking each output sample. */
void expectProcessed (VintaroAudioProcessor& processor, std::initializer_list<int> blockSizes,
                      const std::function<float (int channel, float input)>& expected)
{
    juce::MidiBuffer midi;
    // Runs on across the blocks of one call, so a sample dropped or repeated at a block border
    // shows as a mismatch. An empty block checks nothing and leaves it unchanged.
    int position = 0;
    for (int size : blockSizes)
    {
        auto buffer = makeStereoBuffer (size, [&] (int c, int s) { return testSignal (c, position + s); });
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < size; ++s)
                ASSERT_FLOAT_EQ (buffer.getSample (c, s), expected (c, testSignal (c, position + s)))
                    << "channel " << c << " sample " << position + s << " block " << size;
        position += size;
    }
}

// Creates and prepares a plug-in without going through addPluginToChain, which refuses layouts
// such as the four-channel one. The result is null when creation fails, so callers test it before
// use. The caller owns the instance until it moves it into appendLoadedPlugin.
std::unique_ptr<juce::AudioPluginInstance> createUnchecked (VintaroAudioProcessor& processor, const char* bundle,
                                                            double rate, int blockSize)
{
    juce::String error;
    auto instance = processor.getFormatManager().createPluginInstance (TestPlugins::describe (bundle), rate, blockSize, error);
    if (instance != nullptr)
        instance->prepareToPlay (rate, blockSize);
    return instance;
}
} // namespace

TEST (AudioPath, GainRunsAtEveryRateAndBlockSizeIncludingOddOnes)
{
    struct Case { double rate; int prepared; std::initializer_list<int> blocks; };
    // The lists mix sizes below, at and above the prepared size: 1 and 1024 against 512, 200
    // against 64, and 511 and an empty block against 256.
    const Case cases[] = { { 44100.0, 512, { 512, 512, 100, 1, 1024 } },
                           { 48000.0, 64, { 64, 17, 200, 64 } },
                           { 96000.0, 256, { 3, 256, 511, 0, 256 } } };

    for (const auto& c : cases)
    {
        VintaroAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.prepared);
        expectProcessed (processor, c.blocks, [] (int, float in) { return in; });

        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        // The fixture multiplies by twice the normalised value, so 0.75 gives a factor of 1.5, 1.0
        // gives 2 and 0.0 gives silence.
        setPluginParameter (*processor.getSlotInstance (0), 0, 0.75f);
        processConstant (processor, 8, 8, 0.0f, 0.0f); // lets the parameter reach the plug-in
        expectProcessed (processor, c.blocks, [] (int, float in) { return in * 1.5f; });
    }
}

TEST (AudioPath, MonoPluginGetsTheChannelMeanAndFeedsBothChannels)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (44100.0, 128);
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestMono")));

    auto out = processConstant (processor, 128, 128, 0.2f, 0.6f);
    // The mean of 0.2 and 0.6 is 0.4, and the fixture inverts it. The negative sign tells plug-in
    // output from a dry signal that was only folded to mono.
    EXPECT_FLOAT_EQ (out.getSample (0, 100), -0.4f);
    EXPECT_FLOAT_EQ (out.getSample (1, 100), -0.4f);
}

TEST (AudioPath, FourChannelPluginGetsLeftRightRightRightAndItsFirstTwoOutputsAreUsed)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (44100.0, 128);
    // addPluginToChain would refuse this plug-in, so it is created apart and appended once its
    // four inputs are confirmed.
    auto quad = createUnchecked (processor, "VintaroTestQuad", 44100.0, 128);
    ASSERT_NE (quad, nullptr);
    ASSERT_EQ (quad->getTotalNumInputChannels(), 4);
    processor.appendLoadedPlugin (std::move (quad), TestPlugins::describe ("VintaroTestQuad"));

    // Outputs 0 and 1 are inputs 0 and 1 plus ten times inputs 2 and 3.
    auto out = processConstant (processor, 300, 100, 0.1f, 0.2f);
    // With right on inputs 2 and 3 the outputs are 0.1 + 2.0 = 2.1 and 0.2 + 2.0 = 2.2. Left on
    // input 2 would give 1.1 instead. Sample 250 lies in the third block of 100, past any start-up
    // effect of the first.
    EXPECT_FLOAT_EQ (out.getSample (0, 250), 0.1f + 10.0f * 0.2f);
    EXPECT_FLOAT_EQ (out.getSample (1, 250), 0.2f + 10.0f * 0.2f);
}

TEST (AudioPath, NonFiniteSamplesFromAPluginBecomeSilenceInTheWetShare)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestNaN")));
    // The value 10/1023 aims the fixture at sample 10 of a block, which is why sample 9 is checked
    // as an untouched neighbour.
    setPluginParameter (*processor.getSlotInstance (0), 0, 10.0f / 1023.0f);

    auto wet = processConstant (processor, 64, 64, 0.5f, 0.5f);
    EXPECT_EQ (wet.getSample (0, 10), 0.0f);
    EXPECT_EQ (wet.getSample (1, 10), 0.0f);
    EXPECT_EQ (wet.getSample (0, 9), 0.5f);

    // Half way through a fade-out the NaN sample keeps only the dry share.
    processor.setSlotFadeOutMs (0, 1000.0);
    processor.setSlotFadeEnabled (0, true);
    // The fade lasts 48000 samples, so after these 23936 the wet share is about 0.501 and the next
    // block passes through the middle of the ramp.
    processConstant (processor, 24000 - 64, 64, 0.5f, 0.5f);
    const float mixBefore = processor.getSlotCurrentMix (0);
    auto partial = processConstant (processor, 64, 64, 0.5f, 0.5f);
    // The ramp steps before a sample is mixed, so sample 10 has taken 11 steps of 1/48000. With
    // the wet part silenced, about 0.499 × 0.5 of the dry signal remains.
    const float mixAtNaN = mixBefore - 11.0f / 48000.0f;
    EXPECT_NEAR (partial.getSample (0, 10), (1.0f - mixAtNaN) * 0.5f, 1.0e-5f);
    EXPECT_NEAR (partial.getSample (1, 10), (1.0f - mixAtNaN) * 0.5f, 1.0e-5f);
    // One sample later wet and dry are both 0.5 again, so their blend is 0.5 at any share.
    EXPECT_FLOAT_EQ (partial.getSample (0, 11), 0.5f);
}

TEST (AudioPath, MonoProcessingFoldsBeforeAndAfterTheChain)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (44100.0, 32);
    processor.setMonoProcessing (true);

    // An empty chain still folds: the mean of 1.0 and 0.0 is 0.5 on both channels.
    auto empty = processConstant (processor, 32, 32, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (empty.getSample (0, 5), 0.5f);
    EXPECT_FLOAT_EQ (empty.getSample (1, 5), 0.5f);

    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*processor.getSlotInstance (0), 0, 1.0f);
    // A silent block carries the new parameter value to the plug-in before the measured one. The
    // folded 0.5 is then doubled to 1.0.
    processConstant (processor, 32, 32, 0.0f, 0.0f);
    auto gained = processConstant (processor, 32, 32, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (gained.getSample (0, 5), 1.0f);
    EXPECT_FLOAT_EQ (gained.getSample (1, 5), 1.0f);
}

TEST (AudioPath, FadeOutTakesExactlyItsLengthInSamplesThenTheSlotIsSkipped)
{
    struct Case { double rate; double ms; int samples; };
    for (const auto& c : { Case { 48000.0, 1000.0, 48000 }, Case { 44100.0, 2000.0, 88200 } })
    {
        VintaroAudioProcessor processor;
        processor.prepareToPlay (c.rate, 512);
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*processor.getSlotInstance (0), 0, 0.75f);
        processConstant (processor, 512, 512, 0.2f, 0.2f);
        ASSERT_EQ (processor.getSlotCurrentMix (0), 1.0f);

        processor.setSlotFadeOutMs (0, c.ms);
        processor.setSlotFadeEnabled (0, true);
        // Stops one sample short of the end, for instance after 47999 of 48000, where some wet
        // share must be left. The single sample that follows has to land on exactly 0, without a
        // rounding remainder.
        processConstant (processor, c.samples - 1, 512, 0.2f, 0.2f);
        EXPECT_GT (processor.getSlotCurrentMix (0), 0.0f) << c.rate;
        processConstant (processor, 1, 1, 0.2f, 0.2f);
        EXPECT_EQ (processor.getSlotCurrentMix (0), 0.0f) << c.rate;

        // Skipped from now on: the dry signal passes exactly.
        auto out = processConstant (processor, 64, 64, 0.2f, 0.3f);
        // Exact comparison works here because a skipped slot does no arithmetic on the signal.
        // Were it still heard, its gain of 1.5 would turn 0.2 into 0.3.
        EXPECT_EQ (out.getSample (0, 0), 0.2f);
        EXPECT_EQ (out.getSample (1, 63), 0.3f);
    }
}

TEST (AudioPath, EngagingWithZeroFadeInIsFullyWetFromTheFirstSampleOfTheNextBlock)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*processor.getSlotInstance (0), 0, 1.0f);
    // With a fade-out of 0 ms, arming the slot makes it dry from the first sample of the next
    // block, so 0.25 comes out unchanged.
    processor.setSlotFadeOutMs (0, 0.0);
    processor.setSlotFadeEnabled (0, true);

    auto out = processConstant (processor, 64, 64, 0.25f, 0.25f);
    EXPECT_EQ (out.getSample (0, 0), 0.25f);

    // The key names the slot by instance and uid instead of by position. Engaging it doubles 0.25
    // to 0.5 at sample 0, which leaves no room for even a one-sample ramp.
    processor.setRampEngagedByKey (processor.getSlotKey (0), true);
    out = processConstant (processor, 64, 64, 0.25f, 0.25f);
    EXPECT_EQ (out.getSample (0, 0), 0.5f);
    EXPECT_EQ (out.getSample (1, 63), 0.5f);
}

TEST (AudioPath, RampsAreLinearAndARampOnlyAdvancesWhileTheSlotIsProcessed)
{
    VintaroAudioProcessor processor;
    // At 1000 Hz one millisecond is one sample, so fade times can be read directly as sample
    // counts.
    processor.prepareToPlay (1000.0, 10);
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*processor.getSlotInstance (0), 0, 0.0f);
    processConstant (processor, 10, 10, 1.0f, 1.0f);
    ASSERT_EQ (processor.getSlotCurrentMix (0), 1.0f);
    processor.setSlotFadeOutMs (0, 100.0); // 100 samples at 1 kHz
    processor.setSlotFadeEnabled (0, true);

    // Wet is silence, so the output is (1 − g) × dry, rising by 1/100 per sample.
    auto out = processConstant (processor, 10, 10, 1.0f, 1.0f);
    // Sample 0 has already taken one step and gives 0.01; sample 9 gives 0.10, leaving the wet
    // share at 0.9.
    for (int s = 0; s < 10; ++s)
        EXPECT_NEAR (out.getSample (0, s), (float) (s + 1) / 100.0f, 1.0e-6f);

    processor.setSlotEnabled (0, false);
    const float frozen = processor.getSlotCurrentMix (0);
    // These 50 samples would take the share from 0.9 to 0.4 if the ramp ran on while the slot is
    // disabled.
    processConstant (processor, 50, 10, 1.0f, 1.0f);
    EXPECT_EQ (processor.getSlotCurrentMix (0), frozen);

    // Disarming brings the effect back over fadeInMs and disengages.
    processor.setSlotEnabled (0, true);
    processor.setSlotFadeInMs (0, 7000.0);
    // Fade times are limited to 6000 ms, so the 7000 asked for is cut.
    EXPECT_EQ (processor.getSlotFadeInMs (0), 6000.0);
    processor.setSlotFadeInMs (0, 20.0);
    processor.setSlotFadeEnabled (0, false);
    // Twenty samples are the whole fade-in time, enough to reach 1.0 from any share.
    processConstant (processor, 20, 10, 1.0f, 1.0f);
    EXPECT_EQ (processor.getSlotCurrentMix (0), 1.0f);
}

TEST (AudioPath, SteadyStateBlocksAllocateNothing)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    for (auto* bundle : { "VintaroTestGain", "VintaroTestMono", "VintaroTestGain", "VintaroTestNaN" })
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe (bundle)));
    processor.setSlotFadeOutMs (2, 3000.0);
    processor.setSlotFadeEnabled (2, true); // ramping during the measured blocks
    processor.setMonoProcessing (true);

    auto buffer = makeStereoBuffer (256, testSignal);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        processor.processBlock (buffer, midi);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
    {
        // The host's bypass goes on and off now and then, crossfading each time.
        if ((i / 16) % 2 == 1)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        buffer.setSize (2, i % 2 == 0 ? 100 : 256, false, false, true);
    }
    EXPECT_EQ (counter.count(), 0u);
}

namespace
{
/** Streams the test signal on in blocks and checks that the output is the input of delay
    samples before (silence before the stream began), except for the first `settling` samples. */
void expectDelayedBy (VintaroAudioProcessor& processor, int& position, int numBlocks, int blockSize, int delay,
                      int settling = 0)
{
    // The caller keeps the position, so several calls form one continuous stream and a delay
    // line's earlier contents still match. The settling count starts anew with each call.
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b, position += blockSize)
    {
        auto buffer = makeStereoBuffer (blockSize, [&] (int c, int s) { return testSignal (c, position + s); });
        processor.processBlock (buffer, midi);
        for (int s = 0; s < blockSize; ++s)
        {
            // With blocks of 64 and a settling of 512 the first eight blocks are processed but not
            // compared.
            if (b * blockSize + s < settling)
                continue;
            // At a delay of 300, output sample 299 has source -1 and must be silent, while sample
            // 300 must equal input sample 0.
            const int source = position + s - delay;
            for (int c = 0; c < 2; ++c)
                ASSERT_NEAR (buffer.getSample (c, s), source >= 0 ? testSignal (c, source) : 0.0f, 1.0e-6f)
                    << "sample " << position + s << " channel " << c << ", expected a delay of " << delay;
        }
    }
}

/** Adds the latency fixture reporting (and delaying by) latency samples, with an echo that
    many samples after its delayed sound. */
void addLatent (VintaroAudioProcessor& processor, int latency, int echo = 0)
{
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
    const int index = processor.getNumSlots() - 1;
    if (echo > 0)
        setPluginParameter (*processor.getSlotInstance (index), 2, (float) echo / 1000.0f);
    setPluginParameter (*processor.getSlotInstance (index), 0, (float) latency / 1000.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getSlotInstance (index)->getLatencySamples() == latency; }));
    processor.updateLatency();
}
} // namespace

TEST (AudioPath, AlignedDryPathsKeepTheOutputExactlyAsLateAsTheReportedLatency)
{
    VintaroAudioProcessor processor;
    ASSERT_TRUE (processor.isAligningLatency()); // a new instance aligns
    processor.prepareToPlay (48000.0, 64);
    // The helpers use ASSERT, which leaves only the helper itself. This wrapper makes such a
    // failure end the test too.
    ASSERT_NO_FATAL_FAILURE (addLatent (processor, 300));
    int position = 0;
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 20, 64, 300)); // fully wet

    // A 10 ms fade-out (480 samples), then skipped: the dry share and the skipped slot are
    // delayed by the plug-in's latency, so every sample is the input of 300 samples before.
    processor.setSlotFadeOutMs (0, 10.0);
    processor.setSlotFadeEnabled (0, true);
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 30, 64, 300));
    EXPECT_EQ (processor.getSlotCurrentMix (0), 0.0f);

    // A latency change while faded out: aligned again once it has reached the chain.
    setPluginParameter (*processor.getSlotInstance (0), 0, 0.5f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getLatencySamples() == 500; }));
    // The first 512 samples are not compared, because the 500-sample delay must fill with new
    // input first.
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 30, 64, 500, 512));

    // Engaged again over 30 ms. A skipped plug-in was played out into silence, so for its
    // latency its wet share is silent; from then on, through the ramp and fully wet, still 500.
    processor.setSlotFadeInMs (0, 30.0);
    processor.setRampEngagedByKey (processor.getSlotKey (0), true);
    // The ramp takes 1440 of these 1920 samples, so the comparison covers both its later part and
    // fully wet output.
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 30, 64, 500, 512));
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 10, 64, 500));
    EXPECT_EQ (processor.getSlotCurrentMix (0), 1.0f);

    // Off: the dry share is not delayed, so a skipped slot gives its input at once.
    processor.setAlignLatency (false);
    processor.setRampEngagedByKey (processor.getSlotKey (0), false);
    // The fade-out of 480 samples ends within these 1024. They do not advance the position, which
    // does no harm because a delay of 0 looks at no earlier sample.
    processConstant (processor, 1024, 64, 0.0f, 0.0f);
    ASSERT_EQ (processor.getSlotCurrentMix (0), 0.0f);
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 10, 64, 0));
}

TEST (AudioPath, AlignedLatentSlotsInSeriesAddUpAtAnyMix)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    ASSERT_NO_FATAL_FAILURE (addLatent (processor, 300));
    ASSERT_NO_FATAL_FAILURE (addLatent (processor, 200));
    // Latencies in series add up: 300 + 200 = 500.
    ASSERT_EQ (processor.getLatencySamples(), 500);
    int position = 0;
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 10, 128, 500));

    // The second fades out over 20 ms while the first stays wet; then the first fades too.
    processor.setSlotFadeOutMs (1, 20.0);
    processor.setSlotFadeEnabled (1, true);
    // The fade takes 960 of these 1536 samples. Slot 1 must delay its dry share by its own 200
    // only, since its input already arrives 300 late.
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 12, 128, 500));
    processor.setSlotFadeOutMs (0, 3.0);
    processor.setSlotFadeEnabled (0, true);
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 12, 128, 500));
    EXPECT_EQ (processor.getSlotCurrentMix (0), 0.0f);
    EXPECT_EQ (processor.getSlotCurrentMix (1), 0.0f);

    // A disabled slot counts for nothing, in the audio as in the reported figure.
    processor.setSlotEnabled (0, false);
    ASSERT_EQ (processor.getLatencySamples(), 200);
    // Slot 0 now adds no delay, although it was faded out before. The first four blocks are left
    // out while the older 500-sample alignment drains.
    ASSERT_NO_FATAL_FAILURE (expectDelayedBy (processor, position, 12, 128, 200, 512));
}

namespace
{
/** Processes numSamples of a constant level in blocks of 64, bypassed by the host or not. */
juce::AudioBuffer<float> processLevel (VintaroAudioProcessor& processor, int numSamples, float level, bool bypassed = false)
{
    juce::AudioBuffer<float> out (2, numSamples);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += 64)
    {
        auto block = makeStereoBuffer (64, [&] (int, int) { return level; });
        if (bypassed)
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, juce::jmin (64, numSamples - start));
    }
    return out;
}

/** Every sample is one of the levels (within float rounding), or between two of them, as in
    a ramp. */
void expectOnlyLevels (const juce::AudioBuffer<float>& out, float lowest, float highest, const char* name)
{
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < out.getNumSamples(); ++s)
            ASSERT_TRUE (out.getSample (c, s) >= lowest - 1.0e-5f && out.getSample (c, s) <= highest + 1.0e-5f)
                << name << ": sample " << s << " channel " << c << " is " << out.getSample (c, s);
}

void setLatencyAndWait (VintaroAudioProcessor& processor, float normalised, int expected)
{
    setPluginParameter (*processor.getSlotInstance (0), 0, normalised);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getLatencySamples() == expected; }));
}
} // namespace

TEST (AudioPath, NoAudioFromBeforeAGapComesOutOfADryPath)
{
    // A faded-out slot 300 samples late plays its input through its dry line. The old level
    // (0.5) goes in, something makes the line miss blocks or hold another rate's audio while
    // 0.1 goes in, and after it not one sample may carry the old level.
    struct Case
    {
        const char* name;
        std::function<void (VintaroAudioProcessor&)> gapStarts, gapEnds;
        bool bypassedDuringGap = false;
        int gapSamples = 2048;
    };
    const auto nothing = [] (VintaroAudioProcessor&) {};
    const Case cases[] = {
        { "switched off and on", [] (auto& p) { p.setSlotEnabled (0, false); }, [] (auto& p) { p.setSlotEnabled (0, true); } },
        { "latency to 0 and back", [] (auto& p) { setLatencyAndWait (p, 0.0f, 0); }, [] (auto& p) { setLatencyAndWait (p, 0.3f, 300); } },
        { "alignment off and on", [] (auto& p) { p.setAlignLatency (false); }, [] (auto& p) { p.setAlignLatency (true); } },
        { "bypassed by the host", nothing, nothing, true },
        { "a new sample rate", [] (auto& p) { p.prepareToPlay (44100.0, 64); }, nothing, false, 0 },
    };
    for (const auto& c : cases)
    {
        VintaroAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        ASSERT_NO_FATAL_FAILURE (addLatent (processor, 300));
        processor.setSlotFadeOutMs (0, 0.0);
        processor.setSlotFadeEnabled (0, true);
        processLevel (processor, 2048, 0.5f);
        ASSERT_EQ (processor.getSlotCurrentMix (0), 0.0f) << c.name;

        c.gapStarts (processor);
        processLevel (processor, c.gapSamples, 0.1f, c.bypassedDuringGap);
        c.gapEnds (processor);
        EXPECT_NO_FATAL_FAILURE (expectOnlyLevels (processLevel (processor, 2048, 0.1f), 0.0f, 0.1f, c.name));
    }
}

TEST (AudioPath, ASlotHeardAgainStartsCleanItsLatencyAndTailPlayedOutUnheard)
{
    // 100 samples late with an echo 500 samples after that: what it held when it faded out
    // would come back when it is engaged, minutes later, unless it was played out meanwhile.
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    ASSERT_NO_FATAL_FAILURE (addLatent (processor, 100, 500));
    processLevel (processor, 4096, 0.5f); // fully wet: 0.5, then 0.75 with the echo

    processor.setSlotFadeOutMs (0, 5.0);
    processor.setSlotFadeInMs (0, 0.0);
    processor.setSlotFadeEnabled (0, true);
    processLevel (processor, 4096, 0.1f);
    ASSERT_EQ (processor.getSlotCurrentMix (0), 0.0f);
    processor.setRampEngagedByKey (processor.getSlotKey (0), true);

    // Fully wet at once: silence, then the new input, then with its echo; never the old one.
    const auto out = processLevel (processor, 2048, 0.1f);
    ASSERT_NO_FATAL_FAILURE (expectOnlyLevels (out, 0.0f, 0.15f, "engaged"));
    EXPECT_FLOAT_EQ (out.getSample (0, 2000), 0.15f);
}

TEST (AudioPath, ALatencyClaimedBeyondTheCapIsReportedAsTheDryPathsFollowItAtAnyRate)
{
    // The fixture claims 10 s more than it delays: in the process or in a sandbox, the host is
    // told the cap, in time, and a skipped slot's signal is exactly that late.
    struct Case { double rate; bool sandboxed; };
    for (const auto& c : { Case { 48000.0, false }, Case { 192000.0, false }, Case { 48000.0, true } })
    {
        VintaroAudioProcessor processor;
        processor.setSandboxProgram (TestPlugins::bundledWorker());
        processor.prepareToPlay (c.rate, 512);
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
        setPluginParameter (*processor.getSlotInstance (0), 1, 1.0f);
        if (c.sandboxed)
            ASSERT_TRUE (processor.setSlotSandboxed (0, true)) << processor.getLastLoadError();
        const int cap = (int) std::ceil (c.rate * PluginTiming::maxLatencySeconds);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return processor.getLatencySamples() == cap; }, 5000))
            << c.rate << " Hz reports " << processor.getLatencySamples();

        processor.setSlotFadeOutMs (0, 0.0);
        processor.setSlotFadeEnabled (0, true);
        processConstant (processor, 1024, 512, 0.0f, 0.0f);
        ASSERT_EQ (processor.getSlotCurrentMix (0), 0.0f);

        // An impulse goes in; where it comes out is the delay.
        juce::MidiBuffer midi;
        int found = -1;
        for (int start = 0; start < cap + 1024 && found < 0; start += 512)
        {
            auto block = makeStereoBuffer (512, [&] (int, int s) { return start + s == 0 ? 1.0f : 0.0f; });
            processor.processBlock (block, midi);
            for (int s = 0; s < 512 && found < 0; ++s)
                if (block.getSample (0, s) > 0.5f)
                    found = start + s;
        }
        EXPECT_EQ (found, cap) << c.rate << " Hz" << (c.sandboxed ? ", sandboxed" : "");
    }
}
