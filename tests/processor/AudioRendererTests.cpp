#include "plugin/common/AppDataFolder.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
/** A host play head with a fixed tempo and a position that advances with each block. */
class TestPlayHead : public juce::AudioPlayHead
{
public:
    // getPosition only reads this, so blocks in a row see the same time until a test changes it.
    juce::int64 position = 0;
    double bpm = 128.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        // Only tempo, sample time and the playing flag are filled in; the other optional fields
        // stay empty for the plug-in.
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setIsPlaying (true);
        return info;
    }
};
} // namespace

TEST (AudioRenderer, TheFirstBlockIsTracedByTheTimerNotTheAudioThread)
{
    const auto trace = AppDataFolder::location().getChildFile ("EditorTrace.log");
    // Removes lines from earlier runs, which would otherwise satisfy the searches below.
    trace.deleteFile();

    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processConstant (processor, 64, 64, 0.1f, 0.1f);
    // No message loop has run since the block, so a line found here would have been written by
    // processBlock itself.
    EXPECT_FALSE (trace.loadFileAsString().contains ("first processBlock"));

    EXPECT_TRUE (pumpMessagesUntil ([&] { return trace.loadFileAsString().contains ("first processBlock"); }, 2000));
    processConstant (processor, 64, 64, 0.1f, 0.1f);
    // The condition is never true, so this waits the full 600 ms and gives the timer time to write
    // a second line if it were going to.
    pumpMessagesUntil ([] { return false; }, 600);
    const auto lines = juce::StringArray::fromLines (trace.loadFileAsString());
    // First and last occurrence agree when the text appears once. They would also agree at -1 if
    // it were absent, which the wait above rules out.
    EXPECT_EQ (lines.joinIntoString ("\n").indexOf ("first processBlock"),
               lines.joinIntoString ("\n").lastIndexOf ("first processBlock"));
}

TEST (AudioRenderer, SlotsAddedAfterPrepareAndLongHostBlocksAllocateNothing)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    // Four channels, after prepareToPlay: its buffer room is made before it is audible.
    juce::String error;
    // addPluginToChain refuses four channels, so the plug-in is created, prepared and appended by
    // hand.
    auto quad = processor.getFormatManager().createPluginInstance (TestPlugins::describe ("VintaroTestQuad"), 48000.0, 128, error);
    ASSERT_NE (quad, nullptr) << error;
    quad->prepareToPlay (48000.0, 128);
    processor.appendLoadedPlugin (std::move (quad), TestPlugins::describe ("VintaroTestQuad"));

    juce::MidiBuffer midi;
    // In pieces of 128 the note at sample 300 belongs to the third piece, at offset 44.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 300);
    auto buffer = makeStereoBuffer (1000, testSignal);
    processor.processBlock (buffer, midi);

    AllocationCounter counter;
    // The sizes lie below, at, just above and far above the prepared 128; 513, for example, needs
    // four full pieces and one of a single sample.
    for (int size : { 1000, 37, 128, 129, 513 })
    {
        // No size exceeds the first 1000 samples, so the buffer reuses its memory and only the
        // processor could raise the count.
        buffer.setSize (2, size, false, false, true);
        processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (AudioRenderer, DrainsOfSlotsNoLongerHeardAndTheBypassOfALatentChainAllocateNothing)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
        setPluginParameter (*processor.getSlotInstance (i), 0, 0.3f);
        setPluginParameter (*processor.getSlotInstance (i), 2, 0.5f); // a 500-sample tail
    }
    processor.updateLatency();
    ASSERT_EQ (processor.getLatencySamples(), 600);
    auto buffer = makeStereoBuffer (128, testSignal);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // One slot fades out at once and the other is switched off: both are drained with
    // silence, while the host bypasses the latent chain and lets go of it again.
    processor.setSlotFadeOutMs (0, 0.0);
    processor.setSlotFadeEnabled (0, true);
    processor.setSlotEnabled (1, false);
    AllocationCounter counter;
    for (int i = 0; i < 40; ++i)
    {
        buffer.setSize (2, i % 3 == 0 ? 1000 : 128, false, false, true);
        if (i >= 10 && i < 25)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (AudioRenderer, ALongHostBlockSoundsLikeTheSameSamplesInAnnouncedBlocks)
{
    auto makeProcessor = [] {
        auto p = std::make_unique<VintaroAudioProcessor>();
        p->prepareToPlay (48000.0, 64);
        // EXPECT is used because ASSERT needs a function returning void, and this one returns the
        // processor.
        EXPECT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        EXPECT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestMono")));
        // At 48 kHz this is 240 samples, so the ramp ends inside the fourth piece of 64.
        p->setSlotFadeOutMs (0, 5.0); // a ramp that runs across piece boundaries
        p->setSlotFadeEnabled (0, true);
        return p;
    };
    // Two processors with equal settings are needed, because processing moves the ramp and a
    // single one could not start both runs from the same state.
    auto whole = makeProcessor();
    auto pieces = makeProcessor();

    juce::MidiBuffer midi;
    auto long_ = makeStereoBuffer (1000, testSignal);
    whole->processBlock (long_, midi);

    for (int start = 0; start < 1000; start += 64)
    {
        // 1000 is fifteen blocks of 64 and a last one of 40.
        const int n = juce::jmin (64, 1000 - start);
        auto part = makeStereoBuffer (n, [&] (int c, int s) { return testSignal (c, start + s); });
        pieces->processBlock (part, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < n; ++s)
                ASSERT_FLOAT_EQ (long_.getSample (c, start + s), part.getSample (c, s)) << "sample " << start + s;
    }
}

TEST (AudioRenderer, HostedPluginsFollowTheHostsTransportAndOfflineMode)
{
    VintaroAudioProcessor processor;
    TestPlayHead head;
    head.position = 48000;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 64);
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestTransport")));

    juce::MidiBuffer midi;
    auto buffer = makeStereoBuffer (64, [] (int, int) { return 0.0f; });
    processor.processBlock (buffer, midi);
    // The fixture writes tempo / 1000 to the left and position / 10000 to the right, so 128 and
    // 48000 read as 0.128 and 4.8.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.128f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 4.8f); // real time, at the host's position

    // A long block is cut into pieces; each piece sees its own position.
    buffer = makeStereoBuffer (160, [] (int, int) { return 0.0f; });
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 4.8f);
    // The second piece starts at 48064 and the third at 48128, hence 4.8064 and 4.8128. Sample 159
    // shows its piece's start, not its own time.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 64), 4.8064f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 159), 4.8128f);

    processor.setNonRealtime (true);
    buffer = makeStereoBuffer (64, [] (int, int) { return 0.0f; });
    processor.processBlock (buffer, midi);
    // The fixture adds 200 while it runs offline.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 204.8f); // offline

    // A slot added while offline runs offline from its first block.
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestTransport")));
    // Removes the older slot, so the one added while offline is what remains to be heard.
    processor.removeSlot (0);
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 204.8f);
    // The play head is declared after the processor and so destroyed before it; detaching it
    // leaves no dangling pointer.
    processor.setPlayHead (nullptr);
}

TEST (AudioRenderer, RampsMacrosNotesEditsAndReadsFromOtherThreadsMeetBlocksSafely)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    // At 48 kHz 3 ms are 144 samples, so a fade spans several blocks and other threads can reverse
    // it half way.
    processor.setSlotFadeInMs (1, 3.0);
    processor.setSlotFadeOutMs (1, 3.0);
    processor.setSlotFadeEnabled (1, true);
    processor.setMeasuringLoad (true);

    // A note toggles the armed slot; two macros move the other slots' gains.
    processor.getMacroMappings().add (processor.getSlotUid (0), 1, "0");
    processor.getMacroMappings().add (processor.getSlotUid (2), 2, "0");

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        for (int b = 0; ! done; ++b)
        {
            juce::MidiBuffer midi;
            if (b % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
            auto block = makeStereoBuffer (64, [] (int, int) { return 0.1f; });
            processor.processBlock (block, midi);
        }
    });
    std::thread host ([&] {
        while (! done)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            EXPECT_GT (state.getSize(), 0u);
        }
    });
    // The host's automation of the armed slot's ramp parameter, from yet another thread.
    std::thread automation ([&] {
        for (int i = 0; ! done; ++i)
        {
            processor.getHostParameters().rampParameter (1).setValueNotifyingHost ((float) (i % 2));
            processor.getHostParameters().macroParameter (1 + i % 2).setValueNotifyingHost ((float) (i % 10) / 9.0f);
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    });

    // The message thread starts and stops fades, edits settings and reads the shares and the
    // slots' processing times.
    float lastMix = 0.0f;
    for (int i = 0; i < 400; ++i)
    {
        processor.triggerRamp (1, i % 2 == 0);
        // Cycles through 0 to 6 ms, so instant switching occurs as well as short ramps.
        processor.setSlotFadeOutMs (1, (double) (i % 7));
        processor.setSlotEnabled (2, i % 3 != 0);
        lastMix = processor.getSlotCurrentMix (1);
        EXPECT_GE (lastMix, 0.0f);
        EXPECT_LE (lastMix, 1.0f);
        EXPECT_GE (processor.updateSlotLoad (i % 3).shareOfPeriod, 0.0);
        // Targets and notes are edited and read while blocks move them.
        auto& macros = processor.getMacroMappings();
        if (i % 4 == 0)
            macros.remove (processor.getSlotUid (0), 1, "0");
        else if (i % 4 == 2)
            macros.add (processor.getSlotUid (0), 1, "0");
        // The first bound moves from 0 to 1 while the second stays at 0.5, so the range also runs
        // downwards, as from 1.0 to 0.5.
        processor.setMacroTargetRange (processor.getSlotUid (2), 2, "0", (double) (i % 5) / 4.0, 0.5);
        EXPECT_LE (macros.list (1).size(), 1u);
        if (i % 50 == 0)
            processor.learnNote (1);
        else if (i % 50 == 25)
            processor.setNoteMomentary (1, i % 100 == 25);
        // The audio thread sends note 60 and no other, so a learned trigger is either still unset
        // or exactly that note.
        EXPECT_TRUE (! processor.getNoteTrigger (1).isSet() || processor.getNoteTrigger (1).note == 60);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    done = true;
    audio.join();
    automation.join();
    // A save in flight is served by this (the message) thread.
    std::atomic<bool> joined { false };
    // Joining the saving thread from here would block the message thread that a save may be
    // waiting for. A helper does the joining while this thread keeps pumping.
    std::thread joiner ([&] { host.join(); joined = true; });
    pumpMessagesUntil ([&] { return joined.load(); }, 10000);
    joiner.join();
}

TEST (AudioRenderer, EachSlotsTimeIsMeasuredWithItsSandboxRoundTripAndSettlesWhenItSpeedsUp)
{
    // 4 ms of sleep in every block of 512 samples (10.7 ms at 48 kHz), a plain gain beside it.
    constexpr double periodUs = 512 * 1.0e6 / 48000.0;
    for (const bool sandboxed : { false, true })
    {
        SCOPED_TRACE (sandboxed ? "sandboxed" : "in this process");
        VintaroAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.setMeasuringLoad (true); // as an open editor does
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestSlowBlocks")));
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*processor.getSlotInstance (0), 1, 0.001f); // slow from the first block
        setPluginParameter (*processor.getSlotInstance (0), 2, 0.004f);
        if (sandboxed)
            ASSERT_TRUE (processor.setSlotSandboxed (0, true)) << processor.getLastLoadError();
        EXPECT_FALSE (processor.updateSlotLoad (0).known); // nothing ran yet

        // About 47 blocks, enough for the figure to reflect the sleep.
        processConstant (processor, 24000, 512, 0.1f, 0.1f);
        const auto slow = processor.updateSlotLoad (0);
        const auto fast = processor.updateSlotLoad (1);
        ASSERT_TRUE (slow.known && fast.known);
        EXPECT_GE (slow.microsecondsPerBlock, 4000.0);
        EXPECT_NEAR (slow.shareOfPeriod, slow.microsecondsPerBlock / periodUs, 0.02);
        EXPECT_LT (fast.shareOfPeriod, 0.1);

        // Fast again: within a few looks the figure falls to a fraction of what it was.
        setPluginParameter (*processor.getSlotInstance (0), 2, 0.0f);
        for (int look = 0; look < 6; ++look)
        {
            processConstant (processor, 12800, 512, 0.1f, 0.1f);
            // The figure moves when it is asked for, so each group of 25 blocks is followed by a
            // look.
            processor.updateSlotLoad (0);
        }
        EXPECT_LT (processor.updateSlotLoad (0).shareOfPeriod, slow.shareOfPeriod / 4.0);

        // Nobody looks: nothing is timed, the figure stays as it was.
        processor.setMeasuringLoad (false);
        setPluginParameter (*processor.getSlotInstance (0), 2, 0.004f);
        const auto before = processor.updateSlotLoad (0);
        processConstant (processor, 24000, 512, 0.1f, 0.1f);
        // The plug-in is slow again, so an unchanged figure shows that these blocks were not
        // timed.
        EXPECT_EQ (processor.updateSlotLoad (0).shareOfPeriod, before.shareOfPeriod);
    }
}
