/*
 * Runs ScanSettings on real files and folders instead of mocks. A typical test writes
 * ScanPaths.txt or Blacklist.txt first, loads it into a fresh ScanSettings, then looks at the
 * in-memory list, the file on disk, or what is derived from them: the search path and the scan
 * manifest. The text files sit at fixed places shared by the tests, so each run starts by deleting
 * them. The last test goes through whole processors instead, where the plug-in cache file is the
 * only link between one instance and the next.
 */
#include "plugin/discovery/ScanSettings.h"
#include "plugin/discovery/Vst2PluginFormat.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
class ScanSettingsTest : public ::testing::Test
{
protected:
    // TearDown leaves the four settings files in place, so they are deleted here. A leftover
    // ScanPaths.txt, for example, would keep the first-run test from seeing the defaults
    // installed.
    void SetUp() override
    {
        for (auto* name : { "ScanPaths.txt", "Blacklist.txt", "PluginCache.xml", "ScanManifest.txt" })
            ScanSettings::getFile (name).deleteFile();
        Vst2PluginFormat::addHostingFormats (formats);
        // An unused name is picked, so the recursive delete in TearDown can only remove what this
        // test put there.
        pluginFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("vintaro-plugins", "");
        pluginFolder.createDirectory();
    }

    void TearDown() override { pluginFolder.deleteRecursively(); }

    /** Copies a fixture bundle into the test's own plug-in folder. */
    juce::File install (const juce::String& bundle, const juce::String& asName)
    {
        return TestPlugins::installCopy (bundle, pluginFolder, asName);
    }

    // A missing file also reads as an empty string, so where existence matters a test has to ask
    // for it separately.
    static juce::String fileText (const char* name) { return ScanSettings::getFile (name).loadFileAsString(); }

    // Handed to each ScanSettings. As a fixture member it outlives the settings objects, which are
    // locals of the test bodies.
    juce::AudioPluginFormatManager formats;
    juce::File pluginFolder;
};
} // namespace

TEST_F (ScanSettingsTest, FirstRunInstallsTheDefaultsAsLineFiles)
{
    ScanSettings settings (formats);
    settings.loadScanPaths();
    settings.loadBlacklist();

    // The folders the platform's installers and hosts use.
#if JUCE_WINDOWS
    const auto expected = juce::String ("C:\\Program Files\\Vstplugins\r\nC:\\Program Files\\Steinberg\\Vstplugins\r\n"
                                        "C:\\Program Files\\Common Files\\VST2");
#else
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // Entries are joined by CR LF with none after the last one, and the VST3 folders come before
    // the VST 2 ones.
    const auto expected = home + "/.vst3\r\n/usr/lib/vst3\r\n/usr/local/lib/vst3\r\n" + home + "/.vst\r\n/usr/lib/vst\r\n/usr/local/lib/vst";
#endif
    EXPECT_EQ (fileText ("ScanPaths.txt"), expected);
    EXPECT_EQ (fileText ("Blacklist.txt"), "WavesHeadTracker");
    EXPECT_EQ (settings.getScanPaths(), juce::StringArray::fromLines (expected));
    EXPECT_FALSE (settings.scanManifestMatches()); // no manifest yet: a scan is due

    // The raw bytes are needed because reading the file as a string drops a byte-order mark, which
    // would hide it from the comparison above.
    juce::MemoryBlock bytes;
    ScanSettings::getFile ("Blacklist.txt").loadFileAsData (bytes);
    EXPECT_EQ ((juce::uint8) bytes[0], 'W'); // no byte-order mark
}

TEST_F (ScanSettingsTest, LinesAreTrimmedEmptyFilesStayEmptyAndCaseIsIgnored)
{
    // Padding, mixed line endings, a blank line and a repeated folder in one file. Loading trims
    // and drops the blank line but keeps the repeat, hence two equal entries below.
    ScanSettings::getFile ("ScanPaths.txt").replaceWithText ("  /opt/my plugins  \r\n\n/opt/my plugins\r");
    // An existing empty file is a user's choice of no entries; only a missing file gets the
    // defaults.
    ScanSettings::getFile ("Blacklist.txt").replaceWithText ("");

    ScanSettings settings (formats);
    settings.loadScanPaths();
    settings.loadBlacklist();
    EXPECT_EQ (settings.getScanPaths(), juce::StringArray ({ "/opt/my plugins", "/opt/my plugins" }));
    EXPECT_TRUE (settings.getBlacklist().isEmpty());

    // Neither call adds anything: the first matches an entry apart from case, the second is empty.
    settings.addScanPath ("/OPT/MY PLUGINS");
    settings.addScanPath ("");
    EXPECT_EQ (settings.getScanPaths().size(), 2);
    // One removal takes out both copies, and the file is rewritten without a separate save call.
    settings.removeScanPath ("/opt/MY plugins");
    EXPECT_TRUE (settings.getScanPaths().isEmpty());
    EXPECT_EQ (fileText ("ScanPaths.txt"), "");

    settings.addToBlacklist ("  headtracker ");
    settings.addToBlacklist ("HEADTRACKER");
    EXPECT_EQ (settings.getBlacklist(), juce::StringArray ({ "headtracker" }));
    // An entry matches as a fragment, ignoring case: "headtracker" is found within
    // "WavesHeadTracker".
    EXPECT_TRUE (settings.isBlacklisted ("/usr/lib/vst3/WavesHeadTracker.vst3"));
    EXPECT_FALSE (settings.isBlacklisted ("/usr/lib/vst3/Other.vst3"));
    EXPECT_TRUE (settings.isBlacklisted (pluginFolder.getChildFile ("vintaro 1.2.vst3").getFullPathName())); // this plug-in itself
}

TEST_F (ScanSettingsTest, Utf16FilesWithAByteOrderMarkAreRead)
{
    // The first flag writes UTF-16, the second puts the byte-order mark in front.
    ScanSettings::getFile ("Blacklist.txt").replaceWithText ("Crashy\nOther", true, true);
    ScanSettings settings (formats);
    settings.loadBlacklist();
    EXPECT_EQ (settings.getBlacklist(), juce::StringArray ({ "Crashy", "Other" }));
}

TEST_F (ScanSettingsTest, SearchPathDropsMissingAndNestedFolders)
{
    const auto nested = pluginFolder.getChildFile ("nested");
    nested.createDirectory();
    // The nested folder is listed before its parent, so the parent must displace an entry that was
    // already accepted.
    ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"),
                                 { nested.getFullPathName(), pluginFolder.getFullPathName(), "/no/such/folder" });
    ScanSettings settings (formats);
    settings.loadScanPaths();

    const auto path = settings.buildScanSearchPath();
    // Only this test's folders are counted, as the search path may hold others too. Parent and
    // nested folder both kept would give 2.
    int ours = 0;
    for (int i = 0; i < path.getNumPaths(); ++i)
    {
        EXPECT_TRUE (path[i].isDirectory());
        if (path[i] == pluginFolder || path[i] == nested)
            ++ours;
    }
    EXPECT_EQ (ours, 1);
    EXPECT_TRUE (path.toString().contains (pluginFolder.getFullPathName()));
}

TEST_F (ScanSettingsTest, ManifestNamesEachPluginFileWithItsTimeAndDetectsChanges)
{
    const auto gain = install ("VintaroTestGain", "Gain");
    install ("VintaroTestMono", "Mono");
    install ("VintaroTestGain", "Vintaro 1.2"); // this plug-in's own name: never listed
    ScanSettings::writeLineFile (ScanSettings::getFile ("ScanPaths.txt"), { pluginFolder.getFullPathName() });
    ScanSettings settings (formats);
    settings.loadScanPaths();

    const auto manifest = settings.computeScanManifest();
    // One manifest line is the full path, a bar and the modification time in milliseconds since
    // 1970.
    const auto line = gain.getFullPathName() + "|" + juce::String (gain.getLastModificationTime().toMilliseconds());
    EXPECT_TRUE (manifest.contains (line)) << manifest.joinIntoString ("\n");
    EXPECT_EQ (manifest.joinIntoString ("\n").indexOf ("Vintaro 1.2"), -1) << manifest.joinIntoString ("\n");
    // A VST3 bundle's binary is never listed again as a VST 2 plug-in.
    EXPECT_EQ (manifest.joinIntoString ("\n").indexOf ("/Contents/"), -1) << manifest.joinIntoString ("\n");
    // The manifest comes out sorted with case respected, so the order in which the file system
    // lists a folder cannot look like a change.
    auto sorted = manifest;
    sorted.sort (false);
    EXPECT_EQ (manifest, sorted);

    settings.writeScanManifest();
    EXPECT_TRUE (settings.scanManifestMatches());

    const auto file = ScanSettings::getFile ("ScanManifest.txt");
    file.replaceWithText (file.loadFileAsString() + "\r\n   \r\n");
    EXPECT_TRUE (settings.scanManifestMatches()); // blank lines do not count

    auto reversed = manifest;
    std::reverse (reversed.begin(), reversed.end());
    ScanSettings::writeLineFile (file, reversed);
    // Line order counts, so a reversed manifest fails to match. With fewer than two lines the
    // reversal changes nothing and a match is right.
    EXPECT_EQ (settings.scanManifestMatches(), manifest.size() < 2);

    // Restores the proper order first; otherwise the mismatch below could come from the reversed
    // file and not from the new time.
    settings.writeScanManifest();
    // Five seconds show even on file systems that keep times in whole seconds.
    gain.setLastModificationTime (juce::Time (gain.getLastModificationTime().toMilliseconds() + 5000));
    EXPECT_FALSE (settings.scanManifestMatches());

    file.replaceWithText ("\r\n \r\n");
    EXPECT_FALSE (settings.scanManifestMatches());
}

TEST_F (ScanSettingsTest, PluginCacheCarriesTheKnownListToTheNextInstance)
{
    {
        // The inner scope destroys this processor, so what the checks below find is what it left
        // on disk.
        VintaroAudioProcessor processor;
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    }
    ASSERT_TRUE (ScanSettings::getFile ("PluginCache.xml").existsAsFile());
    EXPECT_TRUE (fileText ("PluginCache.xml").contains ("<KNOWNPLUGINS"));

    // Nothing is added to this instance, so its one known type must have come from the cache.
    VintaroAudioProcessor next;
    ASSERT_EQ (next.getKnownPluginList().getNumTypes(), 1);
    EXPECT_EQ (next.getKnownPluginList().getTypes()[0].name, "Vintaro Test Gain");

    // The same cache padded past its cap is not read.
    const auto cache = fileText ("PluginCache.xml");
    // The padding alone is as long as the cap, so the file is over it by the length of the
    // original cache and the comment marks.
    const auto padding = juce::String::repeatedString ("x", (int) ScanSettings::maxPluginCacheBytes);
    // Put inside a comment before the closing tag, the padding leaves the XML well formed: the
    // empty list below is due to size, not to a parse error.
    ScanSettings::getFile ("PluginCache.xml").replaceWithText (cache.replace ("</KNOWNPLUGINS>", "<!--" + padding + "--></KNOWNPLUGINS>"));
    VintaroAudioProcessor afterPadding;
    EXPECT_EQ (afterPadding.getKnownPluginList().getNumTypes(), 0);

    // Cut off within an attribute, the cache cannot be parsed; the processor still starts, with an
    // empty list.
    ScanSettings::getFile ("PluginCache.xml").replaceWithText ("<KNOWNPLUGINS><PLUGIN name=");
    VintaroAudioProcessor afterCorruption;
    EXPECT_EQ (afterCorruption.getKnownPluginList().getNumTypes(), 0);
}
