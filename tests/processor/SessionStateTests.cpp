/*
 * Checks what a VintaroAudioProcessor saves as its session state and what it makes of a state
 * handed to it. A test usually builds a chain or a short XML text, sends it through
 * setStateInformation as a binary block, then compares slots, keys and the next save with what
 * went in. Log and settings files in the app data folder, and the display settings behind
 * RecorderDisplaySettings::get(), live outside the processors, so the fixture deletes the files
 * before each test. The last tests also restore and save while other threads process audio, where
 * the message thread has to keep dispatching.
 */
#include "plugin/floating/RecorderDisplaySettings.h"
#include "plugin/processor/SessionState.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Fixture that gives each test fresh files on disk and short ways to write and load a state around
// the gain plug-in.
class SessionStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The restore log is read by position, starting at its first line, so lines left by an
        // earlier test would shift the ones expected here.
        for (auto* name : { "ChainRestore.log", "PluginCache.xml", "DisplaySettings.xml" })
            VintaroAudioProcessor::getAppDataFolder().getChildFile (name).deleteFile();
        gainPath = TestPlugins::pluginFile ("VintaroTestGain").getFullPathName();
    }

    /** A ChainSlot element for the gain plug-in with extra attributes. */
    juce::String gainSlot (const juce::String& extra) const
    {
        // The extra text goes into the element as it stands, so it must be complete attributes
        // with their quotes, and must not repeat pluginPath or pluginName: an attribute given
        // twice is not well-formed XML.
        return "<ChainSlot pluginPath=\"" + gainPath + "\" pluginName=\"Vintaro Test Gain\" " + extra + "/>";
    }

    // Loads the XML the way a host would, as a binary block through setStateInformation, so the
    // header and the text decoding are exercised along with the slots.
    void restore (VintaroAudioProcessor& p, const juce::String& xml)
    {
        const auto block = stateBlock (xml);
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::String gainPath;
};
} // namespace

TEST_F (SessionStateTest, SaveRestoreAndSaveAgainGivesTheSameChainStatesAndXml)
{
    auto first = makeTestProcessor();
    first->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (first->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    ASSERT_TRUE (first->addPluginToChain (TestPlugins::describe ("VintaroTestMono")));
    setPluginParameter (*first->getSlotInstance (0), 0, 0.8f);
    first->setSlotDisplayName (0, "Lead");
    first->setSlotEnabled (1, false);
    // The two fade times differ from each other, so a restore that swapped them would show.
    first->setSlotFadeInMs (0, 150.0);
    first->setSlotFadeOutMs (0, 750.0);
    first->setSlotFadeEnabled (0, true);
    // The key joins the instance uid and the slot uid, as in "1234567:1", so the slot is addressed
    // by identity and not by its place in the chain.
    first->setRampEngagedByKey (first->getSlotKey (0), true);
    first->setMonoProcessing (true);
    processConstant (*first, 128, 64, 0.1f, 0.1f);

    const auto saved = savedState (*first);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getTagName(), "VintaroState");
    EXPECT_EQ (saved->getNumChildElements(), 2);

    juce::MemoryBlock block;
    first->getStateInformation (block);
    auto second = makeTestProcessor();
    second->prepareToPlay (48000.0, 64);
    second->setStateInformation (block.getData(), (int) block.getSize());

    // Slot keys contain the instance uid, so it has to come back with the state or keys stored
    // elsewhere would no longer find their slots.
    EXPECT_EQ (second->getInstUid(), first->getInstUid());
    ASSERT_EQ (second->getNumSlots(), 2);
    EXPECT_EQ (second->getSlotDisplayName (0), "Lead");
    EXPECT_EQ (second->getSlotUid (1), first->getSlotUid (1));
    EXPECT_FALSE (second->isSlotEnabled (1));
    EXPECT_TRUE (second->isSlotFadeEnabled (0));
    EXPECT_EQ (second->getSlotFadeOutMs (0), 750.0);
    EXPECT_TRUE (second->isMonoProcessing());
    EXPECT_NEAR (second->getSlotInstance (0)->getParameters()[0]->getValue(), 0.8f, 1.0e-6f);

    // The engaged ramp rests fully in, and the gain's state shows in the signal.
    auto out = processConstant (*second, 64, 64, 0.1f, 0.1f);
    // At 48000 Hz the 150 ms fade-in lasts 7200 samples. A mix of exactly 1 after one block of 64
    // shows that the restore does not play the fade again.
    EXPECT_EQ (second->getSlotCurrentMix (0), 1.0f);
    // 0.16 is the input 0.1 times 1.6, twice the restored parameter value of 0.8. The second slot
    // is switched off and adds nothing.
    EXPECT_NEAR (out.getSample (0, 10), 0.16f, 1.0e-6f);

    // Comparing the whole text also catches attributes that have no check of their own above, and
    // anything that processing a block might have altered.
    EXPECT_EQ (savedState (*second)->toString(), saved->toString());
}

TEST_F (SessionStateTest, AMissingPluginBecomesAPlaceholderThatKeepsItsStateAndIsRevivedLater)
{
    const auto laterFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("later");
    laterFolder.deleteRecursively();
    // Where the plug-in will be installed again: not there yet.
    const auto later = TestPlugins::installCopy ("VintaroTestGain", laterFolder, "VintaroTestGain");
    laterFolder.deleteRecursively();

    // A real gain state with the parameter at 0.8, saved by a working slot.
    auto source = makeTestProcessor();
    ASSERT_TRUE (source->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*source->getSlotInstance (0), 0, 0.8f);
    const auto gainState = savedState (*source)->getChildElement (0)->getStringAttribute ("pluginState");

    auto processor = makeTestProcessor();
    processor->prepareToPlay (48000.0, 64);
    // The missing plug-in comes first and a loadable one second, so the placeholder has to hold
    // its index for the checks on slot 0 to work.
    restore (*processor, "<VintaroState><ChainSlot pluginPath=\"" + later.getFullPathName()
                             + "\" pluginName=\"Vintaro Test Gain\" slotUid=\"7\" displayName=\"Vox\" fadeEnabled=\"1\" pluginState=\""
                             + gainState + "\"/>" + gainSlot ("slotUid=\"8\"") + "</VintaroState>");

    ASSERT_EQ (processor->getNumSlots(), 2);
    EXPECT_TRUE (processor->isSlotMissing (0));
    EXPECT_EQ (processor->getSlotDisplayName (0), "Vox");
    EXPECT_EQ (processor->getSlotUid (0), 7);
    // The report names the plug-in by its saved pluginName, not by the slot's display name "Vox".
    EXPECT_EQ (processor->getMissingReport(), juce::StringArray ({ "Vintaro Test Gain" }));

    const auto log = chainRestoreLog();
    // Four lines are the least this restore can log: BEGIN, one line for each of the two slots,
    // and END. END is looked up from the back, so further lines may stand before it.
    ASSERT_GE (log.size(), 4);
    EXPECT_TRUE (log[0].contains ("] BEGIN 2 "));
    EXPECT_TRUE (log[1].contains ("] GONE " + later.getFullPathName()));
    EXPECT_TRUE (log[2].contains ("] HIT  " + gainPath + " -> Vintaro Test Gain"));
    // The Chinese text reads: 2 on the chain, 1 not restored, 0 kept as they are. It goes through
    // CharPointer_UTF8 because juce::String takes a plain char literal as ASCII.
    EXPECT_TRUE (log[log.size() - 1].contains (juce::CharPointer_UTF8 (u8"] END  链上 2 个，未恢复 1 个，原样保管 0 个 [Vintaro Test Gain]")));

    const auto saved = savedState (*processor);
    // The placeholder writes the saved state text back unchanged, so saving a project while the
    // plug-in is absent does not lose its settings.
    EXPECT_EQ (saved->getChildElement (0)->getStringAttribute ("pluginState"), gainState);
    EXPECT_EQ (saved->getChildElement (0)->getIntAttribute ("slotUid"), 7);

    // The plug-in is installed and known again: the next revival loads it with its state.
    TestPlugins::installCopy ("VintaroTestGain", laterFolder, "VintaroTestGain");
    // Read before the file is added, because the revival that follows is what has to change it.
    const int generation = processor->getChainGeneration();
    ASSERT_TRUE (processor->addPluginFile (later));
    // The revival may need messages to be dispatched, so this pumps them until the slot is no
    // longer missing, with a limit on the wait.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor->isSlotMissing (0); }, 4000));
    EXPECT_NE (processor->getChainGeneration(), generation);
    EXPECT_NEAR (processor->getSlotInstance (0)->getParameters()[0]->getValue(), 0.8f, 1.0e-6f);
    EXPECT_TRUE (chainRestoreLog().joinIntoString ("\n").contains ("REVIVE " + later.getFullPathName() + " -> Vintaro Test Gain"));
    laterFolder.deleteRecursively();
}

TEST_F (SessionStateTest, SlotElementsWithoutAPluginAreKeptInPlace)
{
    auto processor = makeTestProcessor();
    // The middle element has an empty path, so there is nothing to load or to look for later. Its
    // attribute "future" stands for data this code does not know.
    restore (*processor, "<VintaroState>" + gainSlot ("slotUid=\"1\"") + "<ChainSlot pluginPath=\"\" displayName=\"kept\" future=\"x\"/>"
                             + gainSlot ("slotUid=\"2\"") + "</VintaroState>");
    // Kept elements are counted apart: three elements were read, but only two are slots that can
    // be addressed by index.
    ASSERT_EQ (processor->getNumSlots(), 2);
    EXPECT_EQ (processor->getNumKeptSlots(), 1);
    // The log line says that 1 slot element is kept in the project as it is, with its anchor at
    // uid 2. The anchor is the slot that follows, which is how the next save knows where to put
    // the element back.
    EXPECT_TRUE (chainRestoreLog().joinIntoString ("\n").contains (juce::CharPointer_UTF8 (u8"KEEP 1 个槽位原样保管进工程，锚点 uid=2")));

    const auto saved = savedState (*processor);
    ASSERT_EQ (saved->getNumChildElements(), 3);
    EXPECT_EQ (saved->getChildElement (0)->getIntAttribute ("slotUid"), 1);
    // The unknown attribute survives, so the element is kept whole and not rebuilt from the fields
    // that are understood.
    EXPECT_EQ (saved->getChildElement (1)->getStringAttribute ("future"), "x");
    EXPECT_EQ (saved->getChildElement (2)->getIntAttribute ("slotUid"), 2);

    // Saved and restored again: the restore replaces the chain, kept elements included.
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    // A restore that added to the chain would give 4 slots and 2 kept elements here.
    EXPECT_EQ (processor->getNumSlots(), 2);
    EXPECT_EQ (processor->getNumKeptSlots(), 1);
}

TEST_F (SessionStateTest, RootValuesAndOldFormsAreReadWithTheirDefaultsAndLimits)
{
    auto processor = makeTestProcessor();
    const int ownUid = processor->getInstUid();
    // The older root name is accepted too. Its fadeOutMs and startHotkey serve slots that have
    // none of their own: the first slot takes 500 from the root, while the second has its own
    // value.
    restore (*processor, "<DizidoreHostState instUid=\"999999\" fadeOutMs=\"500\" startHotkey=\"65,1,0,1\">"
                             + gainSlot ("") + gainSlot ("fadeInMs=\"9000\" fadeOutMs=\"-5\" stopHotkey=\"65,1,0\"") + "</DizidoreHostState>");
    // 999999 is refused and 1000000 is accepted further down, so the limit lies exactly between
    // them. A refused uid leaves the instance with the one it had.
    EXPECT_EQ (processor->getInstUid(), ownUid);
    ASSERT_EQ (processor->getNumSlots(), 2);
    EXPECT_EQ (processor->getSlotFadeInMs (0), 0.0);
    EXPECT_EQ (processor->getSlotFadeOutMs (0), 500.0);
    EXPECT_EQ (processor->getSlotStartHotkey (0), (HotkeyCombo { 65, true, false, true }));
    // 9000 is cut to the upper limit of 6000, and -5 is raised to 0 without falling back to the
    // root's 500.
    EXPECT_EQ (processor->getSlotFadeInMs (1), 6000.0);
    EXPECT_EQ (processor->getSlotFadeOutMs (1), 0.0);
    // The text has three parts where four are needed, so it reads as no hotkey at all and not as a
    // partial one.
    EXPECT_TRUE (processor->getSlotStopHotkey (1).isEmpty());

    restore (*processor, "<VintaroState instUid=\"1000000\"/>");
    EXPECT_EQ (processor->getInstUid(), 1000000);

    // A state of one plug-in from before chains.
    auto single = makeTestProcessor();
    // Here the root itself carries the plug-in path and the slot attributes, and becomes a chain
    // of one slot.
    restore (*single, "<VintaroState pluginPath=\"" + gainPath + "\" fadeInMs=\"20\" fadeOutMs=\"40\" stopHotkey=\"65648,0,0,0\"/>");
    ASSERT_EQ (single->getNumSlots(), 1);
    EXPECT_TRUE (single->isSlotEnabled (0));
    EXPECT_EQ (single->getSlotFadeInMs (0), 20.0);
    // 65648 is above 65535: a key code cut to 16 bits would come out as 112.
    EXPECT_EQ (single->getSlotStopHotkey (0).keyCode, 65648);
    const auto saved = savedState (*single);
    // The next save uses the chain form, with the values moved from the root into a ChainSlot
    // element.
    EXPECT_EQ (saved->getNumChildElements(), 1);
    EXPECT_EQ (saved->getChildElement (0)->getStringAttribute ("stopHotkey"), "65648,0,0,0");
}

TEST_F (SessionStateTest, LatencyAlignmentIsOnForANewInstanceOffForAnOlderStateAndKept)
{
    auto processor = makeTestProcessor();
    EXPECT_TRUE (processor->isAligningLatency());
    EXPECT_EQ (savedState (*processor)->getStringAttribute ("alignLatency"), "1");

    // A project saved before the switch existed sounds as it did.
    restore (*processor, "<VintaroState instUid=\"1000000\">" + gainSlot ("") + "</VintaroState>");
    // The default depends on where the instance comes from: on when it is new, off when a state
    // lacks the attribute.
    EXPECT_FALSE (processor->isAligningLatency());
    EXPECT_EQ (savedState (*processor)->getStringAttribute ("alignLatency"), "0");

    // Both values are needed. A new instance starts with true, so restoring false must change it,
    // and a state without the attribute gives false, so true must really have been written.
    for (const bool on : { true, false })
    {
        processor->setAlignLatency (on);
        const auto saved = savedState (*processor);
        auto other = makeTestProcessor();
        restore (*other, saved->toString());
        EXPECT_EQ (other->isAligningLatency(), on);
    }
}

TEST_F (SessionStateTest, DisplayAttributesGoToTheDisplaySettingsClamped)
{
    struct Case { juce::String attributes; int bg, text, priority, theme; };
    // Opacities are held to 30 at the lowest and 100 at the highest: 10 becomes 30 and 250 becomes
    // 100. Priority is held to 0 to 2, but an unknown theme such as 99 falls back to 0. A lone
    // dispOpacity sets both opacities.
    const Case cases[] = { { "dispTheme=\"4\" dispBgOpacity=\"10\" dispTextOpacity=\"250\" dispPriority=\"5\"", 30, 100, 2, 4 },
                           { "dispTheme=\"99\" dispOpacity=\"60\" dispPriority=\"-1\"", 60, 60, 0, 0 },
                           { "dispTheme=\"2\"", 100, 100, 0, 2 } };
    for (const auto& c : cases)
    {
        auto processor = makeTestProcessor();
        restore (*processor, "<VintaroState " + c.attributes + " dispRampHidden=\"1:1 , 2:2\" dispVertical=\"1\"/>");
        // The settings are reached through get() and not through the processor, so attributes a
        // state leaves out must return to their defaults: the third case expects 100 after the
        // second left 60.
        const auto v = RecorderDisplaySettings::get().getValues();
        EXPECT_EQ (v.bgOpacity, c.bg) << c.attributes;
        EXPECT_EQ (v.textOpacity, c.text) << c.attributes;
        EXPECT_EQ (v.priority, c.priority) << c.attributes;
        EXPECT_EQ (v.theme, c.theme) << c.attributes;
        EXPECT_EQ (v.rampHidden, juce::StringArray ({ "1:1", "2:2" }));
        // The clamped value must also reach the settings file, not just the values in memory.
        EXPECT_TRUE (RecorderDisplaySettings::getFile().loadFileAsString().contains ("bgOpacity=\"" + juce::String (c.bg) + "\""));

        const auto saved = savedState (*processor);
        EXPECT_EQ (saved->getIntAttribute ("dispBgOpacity"), c.bg);
        // The blanks around the comma were dropped on reading, so the list is saved in its plain
        // form.
        EXPECT_EQ (saved->getStringAttribute ("dispRampHidden"), "1:1,2:2");
    }
}

TEST_F (SessionStateTest, BrokenStatesChangeNothingOrKeepWhatCanBeRead)
{
    auto processor = makeTestProcessor();
    ASSERT_TRUE (processor->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    // Taken before the bad states, to show below that none of them replaced it.
    const int uid = processor->getInstUid();

    const juce::String notXml ("this is not a state");
    processor->setStateInformation (notXml.toRawUTF8(), (int) notXml.getNumBytesAsUTF8());
    processor->setStateInformation (nullptr, 0);
    // The uid here is within the accepted range, so only the root name can be the reason it is not
    // taken over.
    for (const auto& xml : { juce::String ("<OtherPlugin instUid=\"1234567\"/>") })
        restore (*processor, xml);
    juce::MemoryBlock good = stateBlock ("<VintaroState>" + gainSlot ("") + "</VintaroState>");
    // Half of the block ends inside its only ChainSlot element, so there is no complete slot to
    // take and the existing chain stays.
    processor->setStateInformation (good.getData(), (int) good.getSize() / 2); // truncated
    // Over the read cap: refused before any of its text is looked at (so its pages are never
    // touched here, and cost no memory), and the chain the next save writes stays.
    juce::MemoryBlock oversized ((size_t) SessionState::maxReadStateBytes + 16, false);
    const juce::String head ("<VintaroState>");
    // Two little-endian 32-bit words stand before the text, as JUCE's copyXmlToBinary writes them:
    // a fixed marker and a length. With a matching marker the block looks like a real state, which
    // leaves its size as the reason to refuse it.
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356),
                                     juce::ByteOrder::swapIfBigEndian ((juce::uint32) oversized.getSize() - 8) };
    oversized.copyFrom (header, 0, sizeof (header));
    oversized.copyFrom (head.toRawUTF8(), (int) sizeof (header), head.getNumBytesAsUTF8());
    processor->setStateInformation (oversized.getData(), (int) oversized.getSize());
    oversized.reset();
    EXPECT_EQ (processor->getNumSlots(), 1);
    EXPECT_EQ (processor->getInstUid(), uid);
    ASSERT_NE (savedState (*processor), nullptr);
    EXPECT_EQ (savedState (*processor)->getNumChildElements(), 1);

    // Absurd numbers and paths that are folders or devices: readable slots stay.
    restore (*processor, "<VintaroState instUid=\"-5\" dispTheme=\"-2147483648\" dispBgOpacity=\"99999999999\">"
                         "<ChainSlot pluginPath=\"/\" slotUid=\"-3\" fadeInMs=\"nan\" fadeOutMs=\"1e308\" startHotkey=\"x,y,z,w\"/>"
                         "<ChainSlot pluginPath=\"/dev/zero\" pluginUid=\"2147483647\" slotUid=\"2147483647\"/>"
                         "<ChainSlot pluginPath=\"relative/Thing.vst3\" pluginState=\"@@@\"/>"
                         + gainSlot ("slotUid=\"5\" pluginState=\"not base64 !!\"")
                         // A size the text cannot hold (negative or huge) would have the
                         // framework's decoder allocate it.
                         + gainSlot ("slotUid=\"6\" pluginState=\"-1.AAAA\"")
                         + gainSlot ("slotUid=\"8\" pluginState=\"2000000000.AAAA\"") + "</VintaroState>");
    // All six elements become slots: three placeholders for paths that give no plug-in, and three
    // gain slots whose state text cannot be decoded.
    EXPECT_EQ (processor->getNumSlots(), 6);
    EXPECT_TRUE (processor->isSlotMissing (0) && processor->isSlotMissing (1) && processor->isSlotMissing (2));
    // Unreadable state text does not cost the slot its plug-in: the gain is loaded all the same.
    EXPECT_FALSE (processor->isSlotMissing (3));
    // 1e308 is cut to the limit like any other large number, while "nan" comes out as 0 and must
    // not reach the fade.
    EXPECT_EQ (processor->getSlotFadeOutMs (0), 6000.0);
    EXPECT_EQ (processor->getSlotFadeInMs (0), 0.0);
    EXPECT_EQ (processor->getInstUid(), uid);
    processConstant (*processor, 64, 64, 0.1f, 0.1f);
    EXPECT_NE (savedState (*processor), nullptr);
}

TEST_F (SessionStateTest, AChainWhoseStatesAddUpToTensOfMegabytesSavesAndRestoresWhole)
{
    // Each big-state slot's state crosses the hosting's base64 twice (its component and
    // controller parts) and the session state's once: about 3.6 bytes saved per byte held.
    constexpr int slots = 3, mebibytesEach = 8;
    // The parameter runs from 0 to 1 over 512 MiB, so 8 MiB is 8 / 512 = 0.015625.
    constexpr float sizeParameter = (float) mebibytesEach / 512.0f; // the fixture's "SizeMiB"
    constexpr size_t formerReadCap = 64 * 1024 * 1024;

    auto first = makeTestProcessor();
    first->prepareToPlay (48000.0, 64);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < slots; ++i)
    {
        ASSERT_TRUE (first->addPluginToChain (TestPlugins::describe ("VintaroTestBigState")));
        // Each slot gets its own value, 0.1, 0.2 and 0.3, so states restored into the wrong slots
        // would not compare equal.
        setPluginParameter (*first->getSlotInstance (i), 0, 0.1f * (float) (i + 1));
        setPluginParameter (*first->getSlotInstance (i), 1, sizeParameter);
        first->getSlotInstance (i)->getStateInformation (states.emplace_back());
        // Makes sure the size parameter took effect: more than 16 MiB for 8 MiB held, because the
        // data is in there twice.
        ASSERT_GT (states.back().getSize(), (size_t) mebibytesEach * 2 * 1024 * 1024);
    }

    juce::MemoryBlock block;
    first->getStateInformation (block);
    ASSERT_GT (block.getSize(), formerReadCap);
    // Released before the second chain is built, so the two large chains are not in memory
    // together.
    first.reset();

    auto second = makeTestProcessor();
    second->prepareToPlay (48000.0, 64);
    second->setStateInformation (block.getData(), (int) block.getSize());
    block.reset();
    ASSERT_EQ (second->getNumSlots(), slots);
    for (int i = 0; i < slots; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_FALSE (second->isSlotMissing (i));
        juce::MemoryBlock restored;
        second->getSlotInstance (i)->getStateInformation (restored);
        // Compared with == inside EXPECT_TRUE so that a failure prints the two sizes and not the
        // contents.
        EXPECT_TRUE (restored == states[(size_t) i]) << restored.getSize() << " bytes, saved " << states[(size_t) i].getSize();
    }
}

TEST_F (SessionStateTest, ACutOffStateKeepsItsCompleteSlotsAndBadUtf8IsRefused)
{
    auto source = makeTestProcessor();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (source->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    juce::MemoryBlock block;
    source->getStateInformation (block);

    // Cut inside the third slot element.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    // The text starts after the 8 header bytes, and the cut falls 20 characters into the last
    // element. Using a character index as a byte offset holds only while the text before it is
    // ASCII.
    const int cutInThird = 8 + text.lastIndexOf ("<ChainSlot") + 20;
    juce::MemoryBlock truncated (block.getData(), (size_t) cutInThird);
    auto processor = makeTestProcessor();
    processor->setStateInformation (truncated.getData(), (int) truncated.getSize());
    EXPECT_EQ (processor->getNumSlots(), 2);

    // The same state with a byte that is no UTF-8 in a name: refused whole, nothing read.
    juce::MemoryBlock bad (block);
    // The byte 0xff cannot occur in UTF-8. It lands in the first slot's name, and the result must
    // be no slots at all, not the two undamaged ones.
    static_cast<char*> (bad.getData())[8 + text.indexOf ("Vintaro Test Gain")] = (char) 0xff;
    auto untouched = makeTestProcessor();
    untouched->setStateInformation (bad.getData(), (int) bad.getSize());
    EXPECT_EQ (untouched->getNumSlots(), 0);
}

TEST_F (SessionStateTest, AStateThatCannotBeReadIsHandedBackUntilTheChainChanges)
{
    auto source = makeTestProcessor();
    ASSERT_TRUE (source->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    juce::MemoryBlock block;
    source->getStateInformation (block);
    // A byte that is no UTF-8: the whole state is refused, as one from a newer version may be.
    auto* text = static_cast<char*> (block.getData());
    text[juce::String::fromUTF8 (text + 8, (int) block.getSize() - 9).indexOf ("Vintaro Test Gain") + 8] = (char) 0xff;

    auto processor = makeTestProcessor();
    processor->setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_EQ (processor->getNumSlots(), 0);
    // The project keeps what it had rather than an empty chain, however often it is saved...
    for (int save = 0; save < 2; ++save)
    {
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        // The block is handed back byte for byte, header and damaged byte included.
        EXPECT_EQ (saved, block);
        // The condition is never true, so this runs the message loop for the full time and lets
        // pending work happen between the two saves.
        pumpMessagesUntil ([] { return false; }, 600);
    }
    // ...until the user builds a chain here.
    ASSERT_TRUE (processor->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    EXPECT_EQ (savedState (*processor)->getNumChildElements(), 1);
}

TEST_F (SessionStateTest, HotkeyTextsParseAsSaved)
{
    struct Case { const char* text; HotkeyCombo combo; };
    // A text with fewer than four parts gives an empty combo. In the last case the 2 counts as
    // true and the fifth part is ignored.
    const Case cases[] = { { "65,1,0,1", { 65, true, false, true } }, { "65,1,0", {} },
                           { "65648,0,0,0", { 65648 } },           { "", {} },
                           { "12,0,2,0,9", { 12, false, true, false } } };
    for (const auto& c : cases)
        EXPECT_EQ (SessionState::hotkeyFromText (c.text), c.combo) << c.text;
    EXPECT_EQ (SessionState::hotkeyToText ({ 65, true, false, true }), "65,1,0,1");
}

TEST_F (SessionStateTest, SavingWhileAnotherThreadChangesTheChainSeesWholeChains)
{
    auto processor = makeTestProcessor();
    processor->prepareToPlay (48000.0, 64);
    const auto gain = TestPlugins::describe ("VintaroTestGain");

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };
    std::atomic<bool> saverFinished { false };
    std::thread saver ([&] {
        while (! done)
        {
            const auto state = savedState (*processor);
            // EXPECT and not ASSERT: an early return from the lambda would leave saverFinished
            // unset.
            EXPECT_NE (state, nullptr);
            if (state != nullptr)
                for (auto* slot : state->getChildIterator())
                    EXPECT_TRUE (slot->getStringAttribute ("pluginPath").isNotEmpty());
            ++saves;
        }
        saverFinished = true;
    });
    std::thread audio ([&] {
        while (! done)
            processConstant (*processor, 64, 64, 0.1f, 0.1f);
    });

    // The message thread changes the chain and, between changes, serves the host's saves.
    for (int i = 0; i < 60 || saves < 20; ++i)
    {
        processor->addPluginToChain (gain);
        // At i = 0 the chain holds one slot, so the move goes nowhere and the removal leaves the
        // chain empty. Later the chain grows by about three slots in four rounds until the limit
        // of 12 holds it.
        if (i % 3 == 0)
            processor->moveSlot (0, processor->getNumSlots() - 1);
        if (i % 4 == 0 || processor->getNumSlots() > 12)
            processor->removeSlot (0);
        // The saver thread needs this thread to dispatch messages. Without this call its count
        // could not reach 20 and the loop would not end.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    done = true;
    // A save in flight waits for this (the message) thread: keep serving until it is done.
    pumpMessagesUntil ([&] { return saverFinished.load(); }, 10000);
    // Joined only after the pumping: a join during a save would block the thread that the save is
    // waiting for.
    saver.join();
    audio.join();
    EXPECT_GT (processor->getNumSlots(), 0);
}

TEST_F (SessionStateTest, RestoredSlotsAreNeverHeardBeforeTheirSavedSettingsApply)
{
    auto processor = makeTestProcessor();
    processor->prepareToPlay (48000.0, 64);
    const auto marker = TestPlugins::pluginFile ("VintaroTestMarker").getFullPathName();
    // A marker turns 0.1 into 2.0: a switched-off or faded-out slot must leave 0.1 alone.
    const auto state = "<VintaroState><ChainSlot pluginPath=\"" + marker + "\" pluginName=\"Vintaro Test Marker\" enabled=\"0\"/>"
                     + "<ChainSlot pluginPath=\"" + marker + "\" pluginName=\"Vintaro Test Marker\" fadeEnabled=\"1\" rampEngaged=\"0\"/>"
                     + "</VintaroState>";

    std::atomic<bool> done { false };
    std::atomic<int> loudBlocks { 0 }, blocks { 0 };
    std::thread audio ([&] {
        while (! done)
        {
            const auto out = processConstant (*processor, 64, 64, 0.1f, 0.1f);
            // The small margin over 0.1 allows for float rounding, and a marker that is heard
            // gives 2.0, far above it.
            if (out.getMagnitude (0, 64) > 0.10001f)
                ++loudBlocks;
            ++blocks;
        }
    });
    // Blocks run between and during the restores: on a loaded machine the audio thread may not
    // have run at all before fifteen restores are over, so each restore waits for a block.
    for (int i = 0; i < 15; ++i)
    {
        // Read before the restore, so a block that finishes while the restore is running counts as
        // well.
        const int before = blocks.load();
        restore (*processor, state);
        while (blocks.load() == before)
            std::this_thread::yield();
    }
    done = true;
    audio.join();

    EXPECT_EQ (processor->getNumSlots(), 2);
    EXPECT_GE (blocks.load(), 15);
    EXPECT_EQ (loudBlocks.load(), 0);
}

TEST_F (SessionStateTest, ARestoreReplacesTheChainAndKeepsTheSavedUids)
{
    auto processor = makeTestProcessor();
    ASSERT_TRUE (processor->addPluginToChain (TestPlugins::describe ("VintaroTestMarker")));
    // Starts a learn on the slot that the restore is about to remove, at the same index a new slot
    // will take.
    processor->learnNote (0);
    const auto state = "<VintaroState instUid=\"1234567\"><ChainSlot pluginPath=\"\" displayName=\"kept\" slotUid=\"9\"/>"
                     + gainSlot ("slotUid=\"1\" fadeEnabled=\"1\" rampNumber=\"2\"") + gainSlot ("slotUid=\"1\"")
                     + gainSlot ("") + "</VintaroState>";
    // Restored twice: uids in use by the chain of the first restore must not stop the second from
    // giving its slot the saved uid 1.
    restore (*processor, state);
    restore (*processor, state);

    // One chain, the state's: a uid given twice and a missing one get uids no saved slot has.
    ASSERT_EQ (processor->getNumSlots(), 3);
    EXPECT_EQ (processor->getNumKeptSlots(), 1);
    EXPECT_EQ (processor->getSlotUid (0), 1);
    // The kept element is not a slot, yet its uid 9 counts as taken, so new uids start above it.
    EXPECT_GT (processor->getSlotUid (1), 9);
    EXPECT_GT (processor->getSlotUid (2), processor->getSlotUid (1));
    EXPECT_EQ (processor->findSlotByKey ("1234567:1"), 0);
    EXPECT_EQ (processor->getSlotRampNumber (0), 2);
    EXPECT_FALSE (processor->isLearningNote (0)); // the learn was for a slot that is gone

    const auto saved = savedState (*processor);
    juce::StringArray order;
    for (auto* e : saved->getChildIterator())
        order.add (e->getStringAttribute ("displayName") + "/" + e->getStringAttribute ("slotUid"));
    // The kept element comes first, as in the state, and slots saved without a display name show
    // the plug-in's name.
    EXPECT_EQ (order.joinIntoString (" "), "kept/9 Vintaro Test Gain/1 Vintaro Test Gain/" + juce::String (processor->getSlotUid (1))
                                               + " Vintaro Test Gain/" + juce::String (processor->getSlotUid (2)));

    // Another state: that one, and nothing of the first.
    restore (*processor, "<VintaroState>" + gainSlot ("slotUid=\"4\" displayName=\"B\"") + "</VintaroState>");
    ASSERT_EQ (processor->getNumSlots(), 1);
    EXPECT_EQ (processor->getSlotDisplayName (0), "B");
    EXPECT_EQ (processor->getNumKeptSlots(), 0);
    // The first state gave slot 0 ramp number 2. This one names none, so the value is back at 0.
    EXPECT_EQ (processor->getSlotRampNumber (0), 0);
}
