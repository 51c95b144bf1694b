/*
 * Checks the files the plug-in keeps beside the project state in its data folder: ramp bindings,
 * slot names and the chain restore log. Bindings and log are reached through static functions on
 * fixed files, so processors and tests share them, and a test has to start from a known file.
 * Tests write a file by hand to see how it is read, or write through the code and then inspect the
 * file. Broken or foreign content must read as nothing, without disturbing values already loaded.
 */
#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/RollingLogFile.h"
#include "plugin/triggers/RampBindings.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class SideFileTest : public ::testing::Test
{
protected:
    // Creates the folder first, since tests write into it directly. The log is not cleared here;
    // the log tests delete it themselves.
    void SetUp() override
    {
        folder.createDirectory();
        RampBindings::getFile().deleteFile();
        slotNamesFile().deleteFile();
    }

    static juce::File slotNamesFile() { return VintaroAudioProcessor::getAppDataFolder().getChildFile ("SlotNames.xml"); }

    /** Writes SlotNames.xml with a modification time of its own, so every write is seen. */
    void writeSlotNames (const juce::String& text)
    {
        slotNamesFile().replaceWithText (text);
        // Steps of 1000 ms keep the times distinct even on a file system that stores whole
        // seconds. Without this, two quick writes could look like an unchanged file and the second
        // would not be read.
        slotNamesFile().setLastModificationTime (juce::Time (1700000000000 + 1000 * ++writes));
    }

    juce::File folder = VintaroAudioProcessor::getAppDataFolder();
    int writes = 0;
};
} // namespace

// A binding works in both directions and a key has at most one partner, so binding a key again
// must also free its former partner.
TEST_F (SideFileTest, BindingAKeyReplacesBothKeysEarlierPairs)
{
    RampBindings::setBinding ("1:1", "2:2");
    RampBindings::setBinding ("5:5", "6:6");
    EXPECT_EQ (RampBindings::getPartner ("2:2"), "1:1");

    // Replaces the pair 1:1 and 2:2, which leaves 2:2 without a partner. The pair 5:5 and 6:6
    // shares no key with the new one and stays.
    RampBindings::setBinding ("1:1", "3:3");
    EXPECT_EQ (RampBindings::getPartner ("1:1"), "3:3");
    EXPECT_EQ (RampBindings::getPartner ("3:3"), "1:1");
    EXPECT_EQ (RampBindings::getPartner ("2:2"), "");
    EXPECT_EQ (RampBindings::getPartner ("6:6"), "5:5");

    // An empty partner removes the pair, here from its second key.
    RampBindings::setBinding ("3:3", "");
    EXPECT_EQ (RampBindings::getPartner ("1:1"), "");
    EXPECT_EQ (RampBindings::getPartner ("5:5"), "6:6");

    const auto xml = juce::XmlDocument::parse (RampBindings::getFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "RampBindings");
    EXPECT_EQ (xml->getNumChildElements(), 1);
}

TEST_F (SideFileTest, PairsAreStoredSmallerKeyFirstAndSelfPairsAreIgnoredAndDropped)
{
    // A pair of a key with itself and a pair with an empty side both read as no partner.
    RampBindings::getFile().replaceWithText ("<RampBindings><Pair a=\"7:7\" b=\"7:7\"/><Pair a=\"8:8\" b=\"\"/></RampBindings>");
    EXPECT_EQ (RampBindings::getPartner ("7:7"), "");
    EXPECT_EQ (RampBindings::getPartner ("8:8"), "");

    RampBindings::setBinding ("b:2", "a:1");
    const auto xml = juce::XmlDocument::parse (RampBindings::getFile());
    ASSERT_NE (xml, nullptr);
    // The write kept neither of the two unusable pairs, so just the new one is left, with its keys
    // swapped into order.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("a"), "a:1");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("b"), "b:2");
}

// The three texts are a cut-off file, a well-formed one with another root tag, and bytes that are
// not text. The first two mention 1:1, which must not be found before or after the write.
TEST_F (SideFileTest, BrokenOrForeignBindingsReadAsEmptyAndAreReplacedOnWrite)
{
    for (const juce::String& text : { juce::String ("<RampBindings><Pair a=\"1:1\" b="), juce::String ("<Other><Pair a=\"1:1\" b=\"2:2\"/></Other>"),
                                      juce::String ("\xff\xfe garbage") })
    {
        RampBindings::getFile().replaceWithText (text);
        EXPECT_EQ (RampBindings::getPartner ("1:1"), "") << text;
        RampBindings::setBinding ("3:3", "4:4");
        EXPECT_EQ (RampBindings::getPartner ("4:4"), "3:3");
        EXPECT_EQ (RampBindings::getPartner ("1:1"), "");
    }
}

TEST_F (SideFileTest, BoundPartnersEngageTogetherAndASelfBindingEngagesOnce)
{
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        // With both fades at 0 ms a mix reaches its end within one 32-sample block, so one call
        // after a trigger is enough.
        processor.setSlotFadeInMs (i, 0.0);
        processor.setSlotFadeOutMs (i, 0.0);
        processor.setSlotFadeEnabled (i, true);
    }
    processConstant (processor, 32, 32, 0.1f, 0.1f);

    // Slots 0 and 2 are bound, with slot 1 between them as the control that must stay at 0.
    processor.setRampBinding (processor.getSlotKey (0), processor.getSlotKey (2));
    processor.triggerRamp (0, true);
    processConstant (processor, 32, 32, 0.1f, 0.1f);
    EXPECT_EQ (processor.getSlotCurrentMix (0), 1.0f);
    EXPECT_EQ (processor.getSlotCurrentMix (1), 0.0f);
    EXPECT_EQ (processor.getSlotCurrentMix (2), 1.0f);

    // Binding a key to itself stores no partner, and the slot still engages when triggered.
    processor.setRampBinding (processor.getSlotKey (1), processor.getSlotKey (1));
    EXPECT_EQ (processor.getRampPartner (processor.getSlotKey (1)), "");
    processor.triggerRamp (1, true);
    processConstant (processor, 32, 32, 0.1f, 0.1f);
    EXPECT_EQ (processor.getSlotCurrentMix (1), 1.0f);
}

TEST_F (SideFileTest, SlotNamesRenameThisInstancesSlotsOnly)
{
    // Two instances in one process read the same names file, and their slots are told apart by the
    // instance part of the key.
    VintaroAudioProcessor mine, other;
    ASSERT_TRUE (mine.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    ASSERT_TRUE (other.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    const auto original = other.getSlotDisplayName (0);

    // A key such as 1234567:1 becomes the attribute ramp_1234567_1. The ramp_junk entry has no
    // such form and must be passed over.
    const auto attribute = "ramp_" + mine.getSlotKey (0).replaceCharacter (':', '_');
    writeSlotNames ("<SlotNames " + attribute + "=\"Lead Vox\" ramp_junk=\"x\"/>");
    EXPECT_TRUE (mine.loadSlotNames());
    EXPECT_EQ (mine.getSlotDisplayName (0), "Lead Vox");
    EXPECT_FALSE (mine.loadSlotNames()); // unchanged file: not read again
    other.loadSlotNames();
    EXPECT_EQ (other.getSlotDisplayName (0), original);

    // A byte-order mark is read like any UTF-8 file; a name removed from the file stays.
    writeSlotNames (juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + "<SlotNames/>");
    mine.loadSlotNames();
    EXPECT_EQ (mine.getSlotDisplayName (0), "Lead Vox");
}

TEST_F (SideFileTest, BrokenOrForeignSlotNamesLeaveTheNamesAlone)
{
    VintaroAudioProcessor processor;
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    const auto attribute = "ramp_" + processor.getSlotKey (0).replaceCharacter (':', '_');
    // Loads a valid name first, so that a bad file which reset or replaced names would be noticed.
    writeSlotNames ("<SlotNames " + attribute + "=\"Pad\"/>");
    ASSERT_TRUE (processor.loadSlotNames());

    juce::MemoryOutputStream hugeText;
    hugeText << "<SlotNames ";
    // An entry takes about 17 bytes, so 100000 of them come to roughly 1.6 MiB.
    for (int i = 0; i < 100000; ++i) // over 1 MiB: not parsed at all
        hugeText << "ramp_1_" << i << "=\"n\" ";
    const auto huge = hugeText.toString();
    for (const auto& text : { juce::String ("<SlotNames " + attribute + "=\"Half"), juce::String ("<Names " + attribute + "=\"X\"/>"),
                              juce::String ("not xml at all"), huge + "/>" })
    {
        writeSlotNames (text);
        processor.loadSlotNames();
        // The message shows 40 characters, as one of the texts is huge.
        EXPECT_EQ (processor.getSlotDisplayName (0), "Pad") << text.substring (0, 40);
    }
}

TEST_F (SideFileTest, LogLinesCarryTheirTimeFormAndEndInCrLf)
{
    const auto log = folder.getChildFile ("ChainRestore.log");
    log.deleteFile();
    DiagnosticLog::appendChainRestoreLog (juce::String (juce::CharPointer_UTF8 (u8"HIT  插件")));
    DiagnosticLog::appendChainRestoreLog ("END");

    const auto text = log.loadFileAsString();
    juce::StringArray lines;
    // Splitting at the line feed leaves the carriage return on each line, where it can be checked.
    // The final line feed yields an empty third entry.
    lines.addTokens (text, "\n", "");
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("["));
    EXPECT_TRUE (lines[0].endsWith (juce::String (juce::CharPointer_UTF8 (u8"] HIT  插件\r"))));
    // "] " stands at the length of the time plus one for the opening bracket, so subtracting 1
    // gives that length. The times themselves may differ by the time of this check.
    EXPECT_EQ (lines[0].indexOf ("] ") - 1, juce::Time::getCurrentTime().toString (false, true, true, true).length());
    EXPECT_TRUE (lines[1].endsWith ("] END\r"));
    EXPECT_EQ (lines[2], "");
}

TEST_F (SideFileTest, LogsRollOverAtOneMiBAndConcurrentWritersKeepEveryLineWhole)
{
    const auto log = folder.getChildFile ("ChainRestore.log");
    const auto older = folder.getChildFile ("ChainRestore.old.log");
    log.deleteFile();
    // The roll-over must replace this file: the line has no opening bracket and would fail the
    // check of line forms below.
    older.replaceWithText ("a line of an earlier roll-over\r\n");

    // About 1.6 MiB from four threads at once: the file fills and rolls over exactly once.
    constexpr int writers = 4, linesEach = 4000;
    const auto padding = juce::String::repeatedString ("=", 60);
    std::vector<std::thread> threads;
    // The writer number is copied because the loop changes it; the padding can be shared, as the
    // threads are joined before it goes away.
    for (int w = 0; w < writers; ++w)
        threads.emplace_back ([w, &padding] {
            for (int i = 0; i < linesEach; ++i)
                DiagnosticLog::appendChainRestoreLog ("HIT  writer " + juce::String (w) + " line " + juce::String (i) + " " + padding);
        });
    for (auto& t : threads)
        t.join();

    // The older file was moved aside only after reaching the limit, and the new one has not
    // reached it again. A second roll-over would have discarded the first lines, and the sequence
    // below would break.
    EXPECT_LT (log.getSize(), RollingLogFile::limitBytes);
    EXPECT_GE (older.getSize(), RollingLogFile::limitBytes);

    // Every line is there once, whole, and in its writer's order across the two files.
    std::vector<int> next (writers, 0);
    // The older file comes first, so each writer's numbers continue from it into the current log.
    for (const auto& file : { older, log })
    {
        juce::StringArray lines;
        lines.addTokens (file.loadFileAsString(), "\n", "");
        EXPECT_EQ (lines[lines.size() - 1], "") << file.getFileName();
        lines.removeString ({});
        for (const auto& line : lines)
        {
            const auto message = line.fromFirstOccurrenceOf ("] HIT  writer ", false, false);
            const int w = message.getIntValue();
            const int i = message.fromFirstOccurrenceOf (" line ", false, false).getIntValue();
            // Checked with ASSERT before w is used as an index, since a torn line could yield any
            // number.
            ASSERT_TRUE (line.startsWith ("[") && line.endsWith (padding + "\r") && w >= 0 && w < writers) << line;
            // Rebuilds the message from the two parsed numbers; a line mixed from two writers
            // would not match it.
            ASSERT_EQ (message, juce::String (w) + " line " + juce::String (i) + " " + padding + "\r");
            EXPECT_EQ (i, next[(size_t) w]++) << line;
        }
    }
    // The sequence check cannot see lines missing at the end, so the totals are compared too.
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ (next[(size_t) w], linesEach) << w;
}
