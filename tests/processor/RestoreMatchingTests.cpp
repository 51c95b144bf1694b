// Finding a saved plug-in again by file, unique id and name, with the shell module's three
// classes (Alpha, Beta, Gamma scale the signal by 1, 2 and 3).
#include "support/StateHelpers.h"
#include "support/KeyboardInput.h"

#include <gtest/gtest.h>

namespace
{
// Gives a test a freshly made processor, prepared at 48 kHz with 64-sample blocks, and the path of
// the shell module. The shell is not registered here: a test calls knowTheShell() to have its
// three classes in the known list, or leaves that out to make the processor scan the file itself.
class RestoreMatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleted before the processor is made, so that log lines left by an earlier test cannot
        // satisfy a contains() check.
        for (auto* name : { "ChainRestore.log", "PluginCache.xml" })
            VintaroAudioProcessor::getAppDataFolder().getChildFile (name).deleteFile();
        shellPath = TestPlugins::pluginFile ("VintaroTestShell").getFullPathName();
        processor = makeTestProcessor();
        processor->prepareToPlay (48000.0, 64);
    }

    void knowTheShell()
    {
        ASSERT_TRUE (processor->addPluginFile (TestPlugins::pluginFile ("VintaroTestShell")));
        ASSERT_EQ (processor->getKnownPluginList().getNumTypes(), 3);
    }

    // Returns 0 when no known type has the name. Since 0 also means "no uid" in a saved slot, call
    // this after knowTheShell().
    int uidOf (const juce::String& name) const
    {
        for (const auto& d : processor->getKnownPluginList().getTypes())
            if (d.name == name)
                return d.uniqueId;
        return 0;
    }

    // The attributes go into the element as they are, so pass them already written as
    // name="value". The restored slot is appended to the chain.
    void restoreShellSlot (const juce::String& attributes)
    {
        const auto block = stateBlock ("<VintaroState><ChainSlot pluginPath=\"" + shellPath + "\" " + attributes + "/></VintaroState>");
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    /** The factor the last slot applies to the signal: which shell class it is. */
    float lastSlotFactor()
    {
        // With Beta the constant 0.25 comes out as 0.5, and 0.5 / 0.25 is 2. The whole chain is
        // measured, so this is the last slot's factor as long as the slots before it pass the
        // signal unchanged.
        return processConstant (*processor, 64, 64, 0.25f, 0.25f).getSample (0, 10) / 0.25f;
    }

    juce::String logText() const { return chainRestoreLog().joinIntoString ("\n"); }

    juce::String shellPath;
    std::unique_ptr<VintaroAudioProcessor> processor;
};
} // namespace

TEST_F (RestoreMatchingTest, TheSavedUidOrNameChoosesTheShellClass)
{
    knowTheShell();
    restoreShellSlot ("pluginUid=\"" + juce::String (uidOf ("Shell Beta")) + "\"");
    ASSERT_EQ (processor->getNumSlots(), 1);
    EXPECT_FLOAT_EQ (lastSlotFactor(), 2.0f);
    // want= shows the saved name, a slash and the saved uid; with no name saved it starts at the
    // slash.
    EXPECT_TRUE (logText().contains ("HIT  " + shellPath + " -> Shell Beta uid=" + juce::String (uidOf ("Shell Beta"))
                                     + " want=/" + juce::String (uidOf ("Shell Beta")) + " samePath=2"));

    // Left in the chain, Beta would multiply with Gamma and the next factor would be 6 instead of
    // 3.
    processor->removeSlot (0);
    // A uid of 0 counts as none, so the name decides, and it matches without regard to case.
    restoreShellSlot ("pluginUid=\"0\" pluginName=\"shell gamma\"");
    EXPECT_FLOAT_EQ (lastSlotFactor(), 3.0f);
    EXPECT_TRUE (logText().contains ("want=shell gamma/0 samePath=3"));

    // A uid that matches no class with a single candidate would load it; with three and a
    // name it loads the named one.
    processor->removeSlot (0);
    restoreShellSlot ("pluginUid=\"12345\" pluginName=\"Shell Alpha\"");
    EXPECT_FLOAT_EQ (lastSlotFactor(), 1.0f);
}

TEST_F (RestoreMatchingTest, AShellSlotWithoutIdentityIsSkippedOnRestoreButTheFirstLoadsWhenBrowsing)
{
    knowTheShell();
    restoreShellSlot ("");
    ASSERT_EQ (processor->getNumSlots(), 1);
    EXPECT_TRUE (processor->isSlotMissing (0)); // kept as a placeholder with its data
    EXPECT_EQ (processor->getMissingReport(),
               juce::StringArray ({ "VintaroTestShell.vst3" + juce::String (juce::CharPointer_UTF8 (u8"（壳插件槽位：工程里没存它是哪一个子插件，请重新添加一次）")) }));
    EXPECT_TRUE (logText().contains ("AMBIG " + shellPath + juce::String (juce::CharPointer_UTF8 (u8" 同路径 3 条候选且无 uid/名字，跳过"))));
    EXPECT_TRUE (processor->getLastLoadError().startsWith (juce::CharPointer_UTF8 (u8"无法确定这个壳插件槽位当初是哪一个子插件")));

    // Browsing is not restoring: the first candidate in the known list's order loads.
    ASSERT_TRUE (processor->addPluginByIdentity (shellPath, 0, {}));
    // The order of the known list is read, not assumed. The placeholder in slot 0 passes the
    // signal through, so the factor measured is that of slot 1.
    const auto firstName = processor->getKnownPluginList().getTypes()[0].name;
    const float expected = firstName == "Shell Alpha" ? 1.0f : firstName == "Shell Beta" ? 2.0f : 3.0f;
    EXPECT_FLOAT_EQ (lastSlotFactor(), expected);
    EXPECT_EQ (processor->getSlotDisplayName (1), firstName);
}

TEST_F (RestoreMatchingTest, AnUnknownFileIsScannedAloneAndAFileWithoutPluginsIsReported)
{
    const auto gainPath = TestPlugins::pluginFile ("VintaroTestGain").getFullPathName();
    // The known list does not have this file yet: the call scans it, loads the match and leaves
    // the result in PluginCache.xml.
    ASSERT_TRUE (processor->addPluginByIdentity (gainPath, 0, "Vintaro Test Gain"));
    EXPECT_EQ (processor->getNumSlots(), 1);
    EXPECT_TRUE (logText().contains ("SCAN " + gainPath + " -> Vintaro Test Gain uid="));
    EXPECT_TRUE (VintaroAudioProcessor::getAppDataFolder().getChildFile ("PluginCache.xml").loadFileAsString().contains ("Vintaro Test Gain"));

    const auto crashPath = TestPlugins::pluginFile ("VintaroTestCrash").getFullPathName();
    EXPECT_FALSE (processor->addPluginByIdentity (crashPath, 77, ""));
    EXPECT_EQ (processor->getNumSlots(), 1);
    EXPECT_TRUE (processor->getMissingReport().contains ("VintaroTestCrash.vst3"));
    EXPECT_EQ (processor->getLastLoadError(),
               juce::String (juce::CharPointer_UTF8 (u8"插件缓存里没有这个文件的可识别插件")) + " (VintaroTestCrash.vst3)");
    EXPECT_TRUE (logText().contains ("MISS " + crashPath + " want=/77"));

    // During a restore the shell, unknown and without identity, is ambiguous after its scan.
    restoreShellSlot ("");
    EXPECT_TRUE (logText().contains ("AMBIG " + shellPath + juce::String (juce::CharPointer_UTF8 (u8" 兜底扫描枚举 3 条候选且无 uid/名字，跳过"))));
}

TEST_F (RestoreMatchingTest, RestoredHotkeysAreRegisteredOnTheMessageThreadAfterwards)
{
    SKIP_WITHOUT_KEYBOARD_INPUT();
    const auto gainPath = TestPlugins::pluginFile ("VintaroTestGain").getFullPathName();
    // The key code is 0x10000 | 0x72 = 65650, so the attribute reads "65650,1,0,0": F3 with ctrl.
    // A fade-in of 0 ms lets the mix jump to 1 once the key arrives.
    const auto block = stateBlock ("<VintaroState><ChainSlot pluginPath=\"" + gainPath
                                   + "\" fadeEnabled=\"1\" fadeInMs=\"0\" startHotkey=\"" + juce::String (0x10000 | 0x72)
                                   + ",1,0,0\"/></VintaroState>");
    processor->setStateInformation (block.getData(), (int) block.getSize());
    processConstant (*processor, 64, 64, 0.25f, 0.25f);
    EXPECT_EQ (processor->getSlotCurrentMix (0), 0.0f);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the deferred registration
    ASSERT_TRUE (KeyboardInput::press ("ctrl+F3"));
    // Pumping delivers the key press, and the block processed in each try lets the mix move.
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        processConstant (*processor, 64, 64, 0.25f, 0.25f);
        return processor->getSlotCurrentMix (0) == 1.0f;
    }));
}
