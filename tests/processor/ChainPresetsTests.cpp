// Chain presets through the processor: a preset is the chain of a state without the
// instance's own values; loading one is the host's restore, crossfaded while playing.
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/processor/SessionState.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class ChainPresetsTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** The chain as a state holds it, for comparing two instances' chains. */
    static juce::String chainOf (VintaroAudioProcessor& processor)
    {
        return SessionState::chainOnly (*savedState (processor))->toString (juce::XmlElement::TextFormat().singleLine());
    }
};

void addGain (VintaroAudioProcessor& processor, float parameter, const juce::String& name)
{
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    const int index = processor.getNumSlots() - 1;
    setPluginParameter (*processor.getSlotInstance (index), 0, parameter);
    processor.setSlotDisplayName (index, name);
}
} // namespace

TEST_F (ChainPresetsTest, APresetLoadsIntoAnotherInstanceAsTheSameChainKeepingThatInstancesOwnValues)
{
    const auto file = folder.getChildFile ("Two gains.vintarochain");
    {
        auto maker = makeTestProcessor();
        addGain (*maker, 0.8f, "A");
        addGain (*maker, 0.25f, "B");
        maker->setSlotFadeEnabled (1, true);
        maker->setSlotFadeInMs (1, 120.0);
        maker->setSlotEnabled (0, false);
        maker->setMonoProcessing (true);
        ASSERT_TRUE (maker->saveChainPreset (file));
        EXPECT_EQ (maker->getChainPresetName(), "Two gains");

        const auto written = ChainPresetFile::read (file);
        ASSERT_NE (written, nullptr);
        for (auto* instanceValue : { "instUid", "dispTheme", "dispBgOpacity", "dispRampHidden" })
            EXPECT_FALSE (written->hasAttribute (instanceValue)) << instanceValue;
        EXPECT_EQ (written->getNumChildElements(), 2);

        auto fresh = makeTestProcessor();
        const int ownUid = fresh->getInstUid();
        ASSERT_TRUE (fresh->loadChainPreset (file));
        EXPECT_EQ (chainOf (*fresh), chainOf (*maker));
        EXPECT_EQ (fresh->getInstUid(), ownUid);
        EXPECT_EQ (fresh->getChainPresetName(), "Two gains");
        EXPECT_FALSE (fresh->isChainPresetModified());

        // The same sound: slot A is off, B armed but not engaged plays dry; mono folds the sides.
        for (auto* p : { maker.get(), fresh.get() })
            p->prepareToPlay (48000.0, 256);
        const auto a = processConstant (*maker, 4096, 256, 0.3f, 0.1f);
        const auto b = processConstant (*fresh, 4096, 256, 0.3f, 0.1f);
        EXPECT_NEAR (b.getSample (1, 4000), 0.2f, 1.0e-4f);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 4096; s += 97)
                ASSERT_FLOAT_EQ (a.getSample (c, s), b.getSample (c, s)) << c << "/" << s;
    }
}

TEST_F (ChainPresetsTest, ThePresetIsMarkedChangedOnceTheChainDiffersAndNotOnceItIsBack)
{
    auto processor = makeTestProcessor();
    addGain (*processor, 0.5f, "A");
    const auto file = folder.getChildFile ("A.vintarochain");
    ASSERT_TRUE (processor->saveChainPreset (file));
    ASSERT_TRUE (processor->loadChainPreset (file));
    const auto settled = [&] (bool modified) {
        return pumpMessagesUntil ([&] { return processor->isChainPresetModified() == modified; }, 5000);
    };
    EXPECT_TRUE (settled (false));

    processor->setSlotDisplayName (0, "renamed");
    EXPECT_TRUE (settled (true));
    processor->setSlotDisplayName (0, "A");
    EXPECT_TRUE (settled (false));
    // A plug-in's own state counts too (it reports the change; the kept state takes it up).
    setPluginParameter (*processor->getSlotInstance (0), 0, 0.9f);
    EXPECT_TRUE (settled (true));
}

TEST_F (ChainPresetsTest, AFileThatHoldsNoChainLeavesTheChainAndTheHostsStateAsTheyWere)
{
    auto processor = makeTestProcessor();
    addGain (*processor, 0.5f, "kept");
    const auto before = chainOf (*processor);
    struct Case
    {
        const char* what;
        juce::String content;
    };
    const Case cases[] {
        { "another root", "<SlotNames ramp_1_1=\"x\"/>" },
        { "cut short", "<VintaroState><ChainSlot pluginPath=\"/a.vst3\"/><ChainSl" },
        { "not XML", "VST3 preset?" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("broken.vintarochain");
        ASSERT_TRUE (file.replaceWithText (c.content));
        EXPECT_FALSE (processor->loadChainPreset (file));
        EXPECT_EQ (chainOf (*processor), before);
        EXPECT_EQ (processor->getChainPresetName(), "");
    }
    EXPECT_FALSE (processor->loadChainPreset (folder.getChildFile ("gone.vintarochain")));
    EXPECT_EQ (chainOf (*processor), before);
}

TEST_F (ChainPresetsTest, APresetWrittenOnLinuxReadsOnEveryPlatformWithItsMissingPlugInsAsPlaceholders)
{
    // Written by this writer on Linux: two slots whose plug-ins no test machine has.
    const auto fixture = juce::File (VINTARO_PRESET_FIXTURE_DIR).getChildFile ("TwoPlaceholders.vintarochain");
    auto processor = makeTestProcessor();
    const int ownUid = processor->getInstUid();
    ASSERT_TRUE (processor->loadChainPreset (fixture));
    processor->clearMissingReport();

    ASSERT_EQ (processor->getNumSlots(), 2);
    EXPECT_EQ (processor->getInstUid(), ownUid);
    EXPECT_TRUE (processor->isSlotMissing (0));
    EXPECT_EQ (processor->getSlotDisplayName (0), juce::String (juce::CharPointer_UTF8 (u8"主音")));
    EXPECT_TRUE (processor->isSlotFadeEnabled (0));
    EXPECT_DOUBLE_EQ (processor->getSlotFadeInMs (0), 120.0);
    EXPECT_EQ (processor->getSlotRampNumber (0), 1);
    EXPECT_EQ (processor->getSlotStartHotkey (0).getIdentityKey(), "65648,1,0,1");
    EXPECT_EQ (processor->getNoteTrigger (0).note, 60);
    EXPECT_FALSE (processor->isSlotEnabled (1));
    EXPECT_TRUE (processor->isMonoProcessing());

    // Saved again, every slot's data is there as it came, the plug-in's state included.
    const auto saved = savedState (*processor);
    const auto original = ChainPresetFile::read (fixture);
    ASSERT_NE (original, nullptr);
    ASSERT_EQ (saved->getNumChildElements(), 2);
    for (int i = 0; i < 2; ++i)
        for (auto* name : { "pluginName", "pluginUid", "slotUid", "pluginState", "fadeOutMs", "stopHotkey" })
            EXPECT_EQ (saved->getChildElement (i)->getStringAttribute (name), original->getChildElement (i)->getStringAttribute (name))
                << i << " " << name;
    EXPECT_EQ (saved->getChildElement (0)->getNumChildElements(), original->getChildElement (0)->getNumChildElements());
}

TEST_F (ChainPresetsTest, APresetWrittenAndReadHereIsTheSameChain)
{
    // The same on whichever platform this runs: Windows under Wine, Linux.
    auto maker = makeTestProcessor();
    addGain (*maker, 0.7f, juce::String (juce::CharPointer_UTF8 (u8"人声 & <混响>")));
    const auto file = folder.getChildFile (ChainPresetFile::sanitisedName (juce::String (juce::CharPointer_UTF8 (u8"人声: 混响?")))
                                           + ChainPresetFile::extension);
    ASSERT_TRUE (maker->saveChainPreset (file));
    auto reader = makeTestProcessor();
    ASSERT_TRUE (reader->loadChainPreset (file));
    EXPECT_EQ (chainOf (*reader), chainOf (*maker));
    EXPECT_FALSE (reader->isSlotMissing (0));
}

TEST_F (ChainPresetsTest, ALoadWhileTheAudioRunsCrossfadesWithinTheTwoChainsAndNoBlockIsLate)
{
    // Gain 2 × p on a constant 0.25: preset A gives 0.4, B 0.125. Each holds eight plug-ins
    // (seven at unity), as a performer's chain does, all built while the audio runs.
    const auto presetWithGain = [&] (float p, const char* name) {
        auto maker = makeTestProcessor();
        for (int i = 0; i < 7; ++i)
            addGain (*maker, 0.5f, "unity " + juce::String (i + 1));
        addGain (*maker, p, name);
        const auto file = folder.getChildFile (juce::String (name) + ChainPresetFile::extension);
        EXPECT_TRUE (maker->saveChainPreset (file));
        return file;
    };
    const auto presetA = presetWithGain (0.8f, "A"), presetB = presetWithGain (0.25f, "B");

    auto processor = makeTestProcessor();
    processor->prepareToPlay (48000.0, 128);
    ASSERT_TRUE (processor->loadChainPreset (presetA));

    std::atomic<bool> done { false }, measuring { false };
    std::atomic<float> lastOut { 0.0f };
    float largestStep = 0.0f, lowest = 1.0f, highest = 0.0f;
    double longestBlockMs = 0.0;
    std::thread audio ([&] {
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 128);
        float previous = 0.0f;
        bool first = true;
        while (! done.load())
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 128);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            processor->processBlock (buffer, midi);
            const bool measured = measuring.load();
            if (measured)
                longestBlockMs = juce::jmax (longestBlockMs, juce::Time::getMillisecondCounterHiRes() - start);
            for (int s = 0; s < 128; ++s)
            {
                const float out = buffer.getSample (0, s);
                if (measured && ! first)
                {
                    largestStep = juce::jmax (largestStep, std::abs (out - previous));
                    lowest = juce::jmin (lowest, out);
                    highest = juce::jmax (highest, out);
                }
                previous = out;
                first = false;
            }
            lastOut = previous;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    const auto loadAndSettle = [&] (const juce::File& preset, float expected) {
        ASSERT_TRUE (processor->loadChainPreset (preset));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (lastOut.load() - expected) < 1.0e-4f; }, 10000))
            << "out " << lastOut.load() << ", wanted " << expected;
    };
    loadAndSettle (presetA, 0.4f);
    measuring = true;
    for (const auto& [preset, expected] : { std::pair (presetB, 0.125f), std::pair (presetA, 0.4f), std::pair (presetB, 0.125f) })
        loadAndSettle (preset, expected);
    done = true;
    audio.join();

    // Every sample lies between the two chains' outputs, and a 10 ms fade moves 0.275 by well
    // under 0.002 a sample: a cut would be the whole step.
    EXPECT_GE (lowest, 0.125f - 1.0e-4f);
    EXPECT_LE (highest, 0.4f + 1.0e-4f);
    EXPECT_LT (largestStep, 0.01f);
    // The new chain is built on the message thread, never inside a block.
    EXPECT_LT (longestBlockMs, 50.0);
    EXPECT_EQ (processor->getChainPresetName(), "B");
    processor->releaseResources();
}

TEST_F (ChainPresetsTest, ALoadIsOneEditThatUndoesToTheChainBeforeIt)
{
    auto processor = makeTestProcessor();
    addGain (*processor, 0.5f, "before");
    const auto before = chainOf (*processor);
    const auto file = folder.getChildFile ("Two.vintarochain");
    {
        auto maker = makeTestProcessor();
        addGain (*maker, 0.8f, "one");
        addGain (*maker, 0.2f, "two");
        ASSERT_TRUE (maker->saveChainPreset (file));
    }
    const int steps = processor->getEditHistory().getNumUndoSteps();
    ASSERT_TRUE (processor->loadChainPreset (file));
    const auto loaded = chainOf (*processor);
    EXPECT_EQ (processor->getEditHistory().getNumUndoSteps(), steps + 1);

    ASSERT_TRUE (processor->undoEdit());
    EXPECT_EQ (chainOf (*processor), before);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->isChainPresetModified(); }, 5000));
    ASSERT_TRUE (processor->redoEdit());
    EXPECT_EQ (chainOf (*processor), loaded);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor->isChainPresetModified(); }, 5000));
}
