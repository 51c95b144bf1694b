// Whole scans on the processor: a background thread, real worker processes, real files.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Every test gets emptied settings files, its own plug-in folder and a new processor. The settings
// files are real ones on disk, so whatever one test left in them would otherwise reach the next.
class PluginScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This comes before the processor is made, because a new processor takes up what an
        // earlier one saved, as the cache test below relies on.
        for (auto* name : { "ScanPaths.txt", "Blacklist.txt", "PluginCache.xml", "ScanManifest.txt", "ScanActivity.log" })
            ScanSettings::getFile (name).deleteFile();
        // The name is only picked here, with a number added if an earlier run left a folder
        // behind; nothing exists on disk until createDirectory.
        pluginFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("vintaro-scan", "");
        pluginFolder.createDirectory();
        ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"), { pluginFolder.getFullPathName() });
        makeProcessor();
    }

    void TearDown() override
    {
        // The processor goes first, so that a scan still under way after a failed assertion is
        // ended before its folder is deleted. A test may already have reset it, which is harmless.
        processor.reset();
        pluginFolder.deleteRecursively();
    }

    // When a processor already exists, the new one is fully constructed before the assignment
    // destroys the old one, so the two overlap briefly.
    void makeProcessor()
    {
        processor = std::make_unique<VintaroAudioProcessor>();
        processor->setScannerWorkerFile (TestPlugins::bundledWorker());
    }

    // Returns the installed copy, whose full path is what the log and the blacklist are compared
    // with.
    juce::File install (const juce::String& bundle)
    {
        return TestPlugins::installCopy (bundle, pluginFolder, bundle);
    }

    /** Runs a scan to its merge on the message thread. */
    bool scanToTheEnd (int timeoutMs = 60000)
    {
        // The count is read before the start so that even a very quick scan is seen as a change.
        // Waiting for isScanning to turn false could succeed before the merge has run.
        const int before = processor->getScanFinishedCount();
        processor->startPluginScan();
        return pumpMessagesUntil ([&] { return processor->getScanFinishedCount() > before; }, timeoutMs);
    }

    // Reads the log from disk on each call, so it can be polled during a scan and after the
    // processor is gone. A missing file gives an empty array. The log holds the latest scan only,
    // which is why counts after a second scan start from zero.
    juce::StringArray activity() const
    {
        juce::StringArray lines;
        lines.addLines (ScanSettings::getFile ("ScanActivity.log").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // Counts lines, not occurrences, and respects case. An examined file has a START and a
    // FINISHED line, so its path gives 2.
    int linesContaining (const juce::String& text) const
    {
        int n = 0;
        for (const auto& line : activity())
            n += line.contains (text) ? 1 : 0;
        return n;
    }

    // Sorted, because the order in which files are found differs between platforms and the array
    // comparison depends on order.
    juce::StringArray knownNames() const
    {
        juce::StringArray names;
        for (const auto& d : processor->getKnownPluginList().getTypes())
            names.add (d.name);
        names.sort (false);
        return names;
    }

    juce::File pluginFolder;
    std::unique_ptr<VintaroAudioProcessor> processor;
};
} // namespace

TEST_F (PluginScanTest, AScanFillsTheKnownListLogsEveryFileAndWritesTheManifest)
{
    install ("VintaroTestGain");
    install ("VintaroTestShell");
    const auto crash = install ("VintaroTestCrash");

    ASSERT_TRUE (scanToTheEnd());
    // Two good files give four names: one from the gain plug-in and three from the shell. The
    // crashing file adds none and does not stop the others.
    EXPECT_EQ (knownNames(), juce::StringArray ({ "Shell Alpha", "Shell Beta", "Shell Gamma", "Vintaro Test Gain" }));
    EXPECT_FALSE (processor->isScanning());
    EXPECT_EQ (processor->getScanProgress(), 1.0f);
    EXPECT_EQ (processor->getScanStatusText(), "");
    // The manifest matches although one file failed: it describes the installed files, not how
    // their examination went.
    EXPECT_TRUE (processor->getScanSettings().scanManifestMatches());
    EXPECT_TRUE (ScanSettings::getFile ("PluginCache.xml").loadFileAsString().contains ("Shell Beta"));

    EXPECT_EQ (linesContaining ("] START   "), 3);
    // The two spaces and bracket after the path make sure that the path is logged whole, with the
    // timing details following it.
    EXPECT_EQ (linesContaining ("FINISHED[CONNECTION_LOST] " + crash.getFullPathName() + "  ("), 1);
    EXPECT_EQ (linesContaining ("FINISHED[OK] "), 2);
    // Each question mark stands for one character, so a line beginning "[14:05:09] START   "
    // matches.
    EXPECT_TRUE (activity()[0].matchesWildcard ("[*:??:??] START   *", false)) << activity()[0];
    EXPECT_TRUE (ScanSettings::getFile ("ScanActivity.log").loadFileAsString().contains ("\r\n"));

    // A file that failed is examined again by the next scan; known unchanged ones are not.
    ASSERT_TRUE (scanToTheEnd());
    EXPECT_EQ (linesContaining ("] START   "), 1);
    EXPECT_EQ (linesContaining ("VintaroTestCrash"), 2);
}

TEST_F (PluginScanTest, AnUnchangedInstallationIsNotExaminedAgain)
{
    const auto gain = install ("VintaroTestGain");
    install ("VintaroTestMono");
    ASSERT_TRUE (scanToTheEnd());
    EXPECT_EQ (linesContaining ("FINISHED[OK]"), 2);

    ASSERT_TRUE (scanToTheEnd());
    EXPECT_TRUE (activity().isEmpty()) << activity().joinIntoString ("\n");

    // One minute is well beyond the coarsest usual file time resolution, so the change is sure to
    // be noticed.
    gain.setLastModificationTime (juce::Time (gain.getLastModificationTime().toMilliseconds() + 60000));
    EXPECT_FALSE (processor->getScanSettings().scanManifestMatches());
    ASSERT_TRUE (scanToTheEnd());
    // The two lines are the START and FINISHED of the changed file; the untouched one leaves no
    // trace in the log.
    EXPECT_EQ (activity().size(), 2);
    EXPECT_EQ (linesContaining (gain.getFullPathName()), 2);
}

TEST_F (PluginScanTest, SkippingAHungPluginBlacklistsItForTheNextScans)
{
    EXPECT_FALSE (processor->requestSkipCurrentPlugin()); // no scan: nothing happens
    const auto hang = install ("VintaroTestHang");
    install ("VintaroTestGain");

    const int before = processor->getScanFinishedCount();
    processor->startPluginScan();
    processor->startPluginScan(); // refresh while scanning does nothing
    // The skip applies to whatever is being examined at that moment, so the test must wait for the
    // hanging file or it might skip the gain plug-in instead.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getCurrentScanFile() == hang.getFullPathName(); }, 20000));
    juce::Thread::sleep (300);
    EXPECT_TRUE (processor->getScanStatusText().endsWith (hang.getFullPathName()));
    // The result is false here too, although the skip takes effect, as the checks below show. It
    // therefore cannot be read as a refusal.
    EXPECT_FALSE (processor->requestSkipCurrentPlugin());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getScanFinishedCount() > before; }, 20000));

    EXPECT_EQ (linesContaining ("FINISHED[SKIPPED] " + hang.getFullPathName()), 1);
    EXPECT_TRUE (processor->getScanSettings().getBlacklist().contains (hang.getFullPathName()));
    EXPECT_TRUE (ScanSettings::getFile ("Blacklist.txt").loadFileAsString().contains (hang.getFullPathName()));
    EXPECT_TRUE (knownNames().contains ("Vintaro Test Gain"));

    ASSERT_TRUE (scanToTheEnd());
    // A blacklisted file still gets its FINISHED line, but with no time spent and no types, since
    // it is not handed to examination.
    EXPECT_EQ (linesContaining ("FINISHED[SKIP(blacklisted)] " + hang.getFullPathName() + "  (0 ms, 0 types)"), 1);
}

TEST_F (PluginScanTest, ClosingThePluginDuringAScanReturnsAtOnceAndMergesNothing)
{
    install ("VintaroTestHang");
    processor->startPluginScan();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getCurrentScanFile().contains ("VintaroTestHang"); }, 20000));

    // At once: a close that waited for the hanging file would last the worker's timeout (eight
    // seconds) or the scan's own (minutes); ending the worker and its thread takes a moment
    // more on a loaded machine, under Wine most.
    const auto start = juce::Time::getMillisecondCounter();
    processor.reset();
    // Unsigned subtraction stays right when the counter wraps: from 4294967000 to 200 gives 496.
    // The limit lies clearly below the worker's eight seconds.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);

    // The log is polled because its last line may arrive after the destructor has returned. The
    // condition reads only the file, as there is no processor left to ask.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return linesContaining ("FINISHED[ABORTED]") > 0; }, 10000));
    // Messages are dispatched rather than slept through, so that a merge still waiting in the
    // queue would get its chance to run and be caught below.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500); // nothing is merged later either
    EXPECT_FALSE (ScanSettings::getFile ("ScanManifest.txt").existsAsFile());
    EXPECT_EQ (linesContaining ("FINISHED[ABORTED]"), 1);
}

TEST_F (PluginScanTest, WithoutAWorkerEveryFileFailsAndTheScanStillCompletes)
{
    install ("VintaroTestGain");
    // Replaces the worker set in SetUp with a path where no file exists, so no worker can be
    // launched.
    processor->setScannerWorkerFile (pluginFolder.getChildFile ("VintaroScanner-renamed"));
    ASSERT_TRUE (scanToTheEnd());
    EXPECT_EQ (linesContaining ("FINISHED[WORKER_UNAVAILABLE]"), 1);
    EXPECT_EQ (processor->getKnownPluginList().getNumTypes(), 0);
    // A scan in which every file failed still completes and records the installed files.
    EXPECT_TRUE (processor->getScanSettings().scanManifestMatches());
}

TEST_F (PluginScanTest, AddingOneFileExaminesItInTheWorker)
{
    // This call works synchronously: its results are checked without pumping messages, and the
    // file need not lie in the scanned folder.
    EXPECT_TRUE (processor->addPluginFile (TestPlugins::pluginFile ("VintaroTestShell")));
    EXPECT_EQ (knownNames(), juce::StringArray ({ "Shell Alpha", "Shell Beta", "Shell Gamma" }));
    EXPECT_TRUE (ScanSettings::getFile ("PluginCache.xml").loadFileAsString().contains ("Shell Alpha"));

    // A file that crashes the worker is refused from then on, also by later instances.
    const auto crash = TestPlugins::pluginFile ("VintaroTestCrash");
    EXPECT_FALSE (processor->addPluginFile (crash));
    // This is the known list's own blacklist, separate from the one in the scan settings that a
    // skip adds to.
    EXPECT_TRUE (processor->getKnownPluginList().getBlacklistedFiles().contains (crash.getFullPathName()));
    // Saved explicitly before the next processor is made, because that one loads the cache while
    // the old one is still alive.
    ScanSettings::savePluginCache (processor->getKnownPluginList());
    makeProcessor();
    EXPECT_TRUE (processor->getKnownPluginList().getBlacklistedFiles().contains (crash.getFullPathName()));

    // A file that hangs while examined gives up after a few seconds instead of freezing the
    // host's window for the scan's ten minutes.
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (processor->addPluginFile (TestPlugins::pluginFile ("VintaroTestHang")));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 30000u);
}

TEST_F (PluginScanTest, OpeningTheEditorScansOnlyWhenTheInstalledFilesChanged)
{
    install ("VintaroTestGain");
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    EXPECT_TRUE (processor->isScanning());
    // The count can be compared with 1 because this processor is new and the editor has started
    // its first scan.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getScanFinishedCount() == 1; }, 60000));
    // The old editor is deleted before the next is created; passing a new one straight to reset
    // would have both alive at once.
    editor.reset();

    editor.reset (processor->createEditor());
    EXPECT_FALSE (processor->isScanning());
    editor.reset();
}

TEST_F (PluginScanTest, TheSecondPassFindsVst2Plugins)
{
    const auto vst2 = TestPlugins::vst2Plugin();
    const auto& equaliser = vst2.file;
    ASSERT_TRUE (equaliser.existsAsFile()) << "dpf-plugins-vst is part of the test set-up";
    equaliser.copyFileTo (pluginFolder.getChildFile (equaliser.getFileName()));
    install ("VintaroTestGain");

    ASSERT_TRUE (scanToTheEnd());
    juce::StringArray formatsFound;
    for (const auto& d : processor->getKnownPluginList().getTypes())
        formatsFound.add (d.pluginFormatName + ":" + d.name);
    formatsFound.sort (false);
    // The VST3 entry comes first because the sort compares characters, and '3' precedes ':'.
    EXPECT_EQ (formatsFound, juce::StringArray (juce::String ("VST3:Vintaro Test Gain"), "VST:" + vst2.name));
    // VST3 files are examined first, then VST 2 ones.
    EXPECT_LT (activity().joinIntoString ("\n").indexOf ("VintaroTestGain"),
               activity().joinIntoString ("\n").indexOf (equaliser.getFileNameWithoutExtension()));
}

TEST_F (PluginScanTest, AFileLeftInTheDeadMansPedalIsNotExaminedAgain)
{
    const auto gain = install ("VintaroTestGain");
    install ("VintaroTestMono");
    // As a host that died while examining the gain plug-in would have left it.
    ScanSettings::getFile ("ScanDeadMansPedal.txt").replaceWithText (gain.getFullPathName());

    ASSERT_TRUE (scanToTheEnd());
    EXPECT_EQ (knownNames(), juce::StringArray ({ "Vintaro Test Mono" }));
    // The file is passed over without even a log line, unlike a blacklisted one.
    EXPECT_EQ (linesContaining (gain.getFullPathName()), 0);
}

TEST_F (PluginScanTest, AStoppedScanKeepsWhatItFoundAndLeavesTheManifest)
{
    install ("VintaroTestGain");
    const auto hang = install ("VintaroTestHang");
    const int before = processor->getScanFinishedCount();
    processor->startPluginScan();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getCurrentScanFile() == hang.getFullPathName(); }, 20000));

    processor->stopPluginScan();
    // Stopping is a request: the merge still arrives through the message thread, whereas closing
    // the processor drops it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return processor->getScanFinishedCount() > before; }, 10000));
    EXPECT_FALSE (processor->isScanning());
    // What was examined before the stop is kept (the order of files is the platform's).
    const bool gainFirst = linesContaining ("FINISHED[OK] ") == 1;
    // If the gain plug-in came first, there is one OK line and its name is listed; if the hanging
    // file came first, there are none and the list is empty. The cache file must agree in both
    // cases.
    EXPECT_EQ (knownNames(), gainFirst ? juce::StringArray ({ "Vintaro Test Gain" }) : juce::StringArray());
    EXPECT_EQ (ScanSettings::getFile ("PluginCache.xml").loadFileAsString().contains ("Vintaro Test Gain"), gainFirst);
    // The hanging file is neither blacklisted nor taken as scanned: the next editor scans again.
    EXPECT_FALSE (processor->getScanSettings().getBlacklist().contains (hang.getFullPathName()));
    EXPECT_FALSE (processor->getScanSettings().scanManifestMatches());
}
