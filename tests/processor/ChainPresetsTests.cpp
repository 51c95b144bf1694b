// Chain presets through the processor: a preset is the chain of a state without the
// instance's own values; loading one is the host's restore, crossfaded while playing.
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/processor/SessionState.h"
#include "support/StateHelpers.h"
#include "support/TestPlugins.h"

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
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** The chain of the Windows-written fixture, as its writer makes it and its reader expects it. */
namespace WindowsChain
{
const char* const fileName = "WindowsChain.vintarochain";
const juce::String leadName() { return utf8 (u8"主唱 · 混响"); }
const juce::String spareName() { return utf8 (u8"备用 旋钮"); }
const juce::String sceneName() { return utf8 (u8"副歌"); }
constexpr float leadGain = 0.8f; // the gain fixture's 2 × 0.8
constexpr double fadeInMs = 150.0, fadeOutMs = 900.0;
constexpr int note = 64, noteChannel = 2, macro = 3, scene = 2;
constexpr int knobTouchParameter = 1; // the knob fixture moves its "Gain" when this is set
} // namespace WindowsChain

/** Learns the knob fixture's "Gain" for the macro, as a user turning its knob would. */
void learnKnob (VintaroAudioProcessor& p, int index, int macro)
{
    ASSERT_TRUE (p.learnMacro (index, macro));
    pumpMessagesUntil ([] { return false; }, 400); // nobody reaches a plug-in's window sooner
    p.getSlotInstance (index)->getParameters()[WindowsChain::knobTouchParameter]->setValue (0.3f);
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        processConstant (p, 64, 64, 0.0f, 0.0f);
        return p.getLearningMacro (index) == 0;
    }, 5000));
    pumpMessagesUntil ([] { return false; }, 150); // the target is looked up
}

void learnNote (VintaroAudioProcessor& p, int index, int note, int channel)
{
    p.learnNote (index);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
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
    processor->getKnownPluginList().clear(); // a machine that lacks them, whatever ran before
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

// Writes tests/fixtures/presets/WindowsChain.vintarochain with the Windows build's own save, its
// plug-ins installed where a Windows user has them (so the file names no build folder). Run once
// under Wine, from the worktree, after scripts/build-windows.sh, in a Wine prefix of its own (the
// framework keeps the plug-ins' modules loaded, so Wine cannot remove the copies afterwards):
//   VINTARO_WINEPREFIX=/tmp/fixture-prefix VINTARO_WRITE_PRESET_FIXTURE='Z:\tmp\fixture' \
//   VINTARO_WINDOWS_BUILT=1 GTEST_ALSO_RUN_DISABLED_TESTS=1 \
//   VINTARO_GTEST_FILTER='ChainPresetsTest.DISABLED_WritesTheWindowsFixtureWhenAsked' bash scripts/test-windows.sh
// then copy the file from /tmp/fixture and remove the prefix. Disabled, as it is a tool rather
// than a test; without the variable, or on Linux, it writes nothing.
TEST_F (ChainPresetsTest, DISABLED_WritesTheWindowsFixtureWhenAsked)
{
    const auto outFolder = juce::SystemStats::getEnvironmentVariable ("VINTARO_WRITE_PRESET_FIXTURE", {});
#if ! JUCE_WINDOWS
    GTEST_SKIP() << "the fixture is the Windows build's";
#endif
    if (outFolder.isEmpty())
        GTEST_SKIP() << "VINTARO_WRITE_PRESET_FIXTURE names no folder";

    namespace W = WindowsChain;
    const auto vst3Folder = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory)
                                .getChildFile ("Common Files")
                                .getChildFile ("VST3");
    ASSERT_TRUE (vst3Folder.createDirectory());
    const auto describeCopy = [&] (const char* name) {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, TestPlugins::installCopy (name, vst3Folder, name).getFullPathName());
        return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
    };
    {
        auto p = makeTestProcessor();
        p->prepareToPlay (48000.0, 64);
        ASSERT_TRUE (p->addPluginToChain (describeCopy ("VintaroTestGain")));
        setPluginParameter (*p->getSlotInstance (0), 0, W::leadGain);
        p->setSlotDisplayName (0, W::leadName());
        p->setSlotFadeEnabled (0, true);
        p->setSlotFadeInMs (0, W::fadeInMs);
        p->setSlotFadeOutMs (0, W::fadeOutMs);
        p->triggerRamp (0, true);
        using K = juce::KeyPress;
        ASSERT_TRUE (p->setSlotStartHotkey (0, HotkeyCombo::fromKeyPress (K (K::F9Key, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0))));
        ASSERT_TRUE (p->setSlotStopHotkey (0, HotkeyCombo::fromKeyPress (K ('A', juce::ModifierKeys::altModifier, 0))));
        learnNote (*p, 0, W::note, W::noteChannel);
        p->setNoteMomentary (0, true);

        ASSERT_TRUE (p->addPluginToChain (describeCopy ("VintaroTestKnob")));
        p->setSlotDisplayName (1, W::spareName());
        learnKnob (*p, 1, W::macro);
        p->setSlotEnabled (1, false);
        p->getScenes().store (W::scene);
        p->getScenes().rename (W::scene, W::sceneName());
        processConstant (*p, 4096, 64, 0.25f, 0.25f);

        ASSERT_TRUE (p->saveChainPreset (juce::File (outFolder).getChildFile (W::fileName)));
        p->releaseResources();
    }
    for (auto* name : { "VintaroTestGain", "VintaroTestKnob" })
        vst3Folder.getChildFile (juce::String (name) + ".vst3").deleteRecursively();
}

TEST_F (ChainPresetsTest, APresetWrittenOnWindowsFindsItsPlugInsHereWithEverySettingAndTheGainHeard)
{
    // Written by the Windows build's save (see DISABLED_WritesTheWindowsFixtureWhenAsked, which says how
    // to write it again), its plug-ins in Windows' VST3 folder: no test machine has that path.
    namespace W = WindowsChain;
    const auto fixture = juce::File (VINTARO_PRESET_FIXTURE_DIR).getChildFile (W::fileName);
    const auto original = ChainPresetFile::read (fixture);
    ASSERT_NE (original, nullptr);
    ASSERT_NE (original->getChildByName ("ChainSlot"), nullptr);
    EXPECT_TRUE (original->getChildByName ("ChainSlot")->getStringAttribute ("pluginPath").startsWith ("C:\\"));

    auto p = makeTestProcessor();
    const char* const plugins[] = { "VintaroTestGain", "VintaroTestKnob" };
    for (auto* name : plugins)
        ASSERT_TRUE (p->addPluginFile (TestPlugins::pluginFile (name))); // the machine knows them where it has them
    ASSERT_TRUE (p->loadChainPreset (fixture));
    ASSERT_EQ (p->getNumSlots(), 2);

    // Found here, and saved from now on where they are here (a Windows prefix that still has
    // the writer's copies in its VST3 folder loads those, as any machine with the file there).
    const auto saved = savedState (*p);
    auto slot = original->getChildWithTagNameIterator ("ChainSlot").begin();
    for (int i = 0; i < 2; ++i, ++slot)
    {
        EXPECT_FALSE (p->isSlotMissing (i)) << i;
        const auto writtenAt = (*slot)->getStringAttribute ("pluginPath");
        const bool thereHere = juce::File::isAbsolutePath (writtenAt) && juce::File (writtenAt).exists();
        EXPECT_EQ (saved->getChildElement (i)->getStringAttribute ("pluginPath"),
                   thereHere ? writtenAt : TestPlugins::pluginFile (plugins[i]).getFullPathName());
    }
    EXPECT_TRUE (p->getMissingReport().isEmpty());

    EXPECT_EQ (p->getSlotDisplayName (0), W::leadName());
    EXPECT_EQ (p->getSlotDisplayName (1), W::spareName());
    EXPECT_TRUE (p->isSlotEnabled (0));
    EXPECT_FALSE (p->isSlotEnabled (1));
    EXPECT_TRUE (p->isSlotFadeEnabled (0));
    EXPECT_TRUE (p->isSlotRampEngaged (0));
    EXPECT_DOUBLE_EQ (p->getSlotFadeInMs (0), W::fadeInMs);
    EXPECT_DOUBLE_EQ (p->getSlotFadeOutMs (0), W::fadeOutMs);
    // Key codes are stored in one form on both platforms: Ctrl+Shift+F9, Alt+A.
    EXPECT_EQ (p->getSlotStartHotkey (0).getIdentityKey(), "65656,1,0,1");
    EXPECT_EQ (p->getSlotStopHotkey (0).getIdentityKey(), "65,0,1,0");
    const auto trigger = p->getNoteTrigger (0);
    EXPECT_EQ (trigger.note, W::note);
    EXPECT_EQ (trigger.channel, W::noteChannel);
    EXPECT_TRUE (trigger.momentary);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return p->getMacroMappings().list (W::macro).size() == 1; }, 5000));
    const auto target = p->getMacroMappings().list (W::macro).front();
    EXPECT_EQ (target.slotUid, p->getSlotUid (1));
    EXPECT_TRUE (target.found);
    EXPECT_TRUE (p->getScenes().isStored (W::scene));
    EXPECT_EQ (p->getScenes().nameOf (W::scene), W::sceneName());

    // The gain's own state: its parameter, and heard (the engaged lead doubles 0.8; the spare is off).
    EXPECT_NEAR (p->getSlotInstance (0)->getParameters()[0]->getValue(), W::leadGain, 1.0e-6f);
    p->prepareToPlay (48000.0, 256);
    const auto out = processConstant (*p, 2048, 256, 0.25f, 0.125f);
    EXPECT_NEAR (out.getSample (0, 2047), 0.4f, 1.0e-5f);
    EXPECT_NEAR (out.getSample (1, 2047), 0.2f, 1.0e-5f);
    p->releaseResources();
}

TEST_F (ChainPresetsTest, AReopenedProjectShowsItsPresetMarkedWhileItsChainDiffersAndAnOlderOneShowsNone)
{
    const auto hostSave = [] (VintaroAudioProcessor& p) {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    };
    const auto presetName = utf8 (u8"主唱链");
    auto maker = makeTestProcessor();
    addGain (*maker, 0.5f, "A");
    const auto file = folder.getChildFile (presetName + ChainPresetFile::extension);
    ASSERT_TRUE (maker->saveChainPreset (file));
    const auto asPreset = hostSave (*maker);
    maker->setSlotDisplayName (0, "changed");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return maker->isChainPresetModified(); }, 5000));
    const auto changed = hostSave (*maker);
    // The preset the chain came from is the project's, not the preset file's.
    const auto written = ChainPresetFile::read (file);
    ASSERT_NE (written, nullptr);
    for (auto* projectValue : { "chainPresetName", "chainPresetDigest" })
        EXPECT_FALSE (written->hasAttribute (projectValue)) << projectValue;

    auto older = makeTestProcessor();
    addGain (*older, 0.5f, "older");
    const auto withoutPreset = hostSave (*older);

    struct Case
    {
        const char* what;
        const juce::MemoryBlock& state;
        const char* slotName;
        juce::String presetName;
        bool modified;
    };
    const Case cases[] {
        { "as the preset", asPreset, "A", presetName, false },
        { "changed since", changed, "changed", presetName, true },
        { "from before presets were kept", withoutPreset, "older", {}, false },
    };
    auto reopened = makeTestProcessor(); // one instance: a host restores into a live one too
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        reopened->setStateInformation (c.state.getData(), (int) c.state.getSize());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return reopened->getNumSlots() == 1 && reopened->getSlotDisplayName (0) == c.slotName; }));
        EXPECT_EQ (reopened->getChainPresetName(), c.presetName);
        EXPECT_EQ (reopened->isChainPresetModified(), c.modified);
        // The kept state's next refreshes compare as the restore did.
        pumpMessagesUntil ([] { return false; }, 1200);
        EXPECT_EQ (reopened->isChainPresetModified(), c.modified);
    }

    reopened->setStateInformation (asPreset.getData(), (int) asPreset.getSize());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return reopened->getSlotDisplayName (0) == "A"; }));
    EXPECT_FALSE (reopened->isChainPresetModified());
    setPluginParameter (*reopened->getSlotInstance (0), 0, 0.9f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return reopened->isChainPresetModified(); }, 5000));
    EXPECT_EQ (reopened->getChainPresetName(), presetName);
}
