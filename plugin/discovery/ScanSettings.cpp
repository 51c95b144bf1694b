/*
 * Keeps plug-in discovery state in four files of one folder and works out whether the installed
 * plug-ins have changed since a manifest was last written. The scan folders and the blacklist are
 * held in memory, and their add and remove methods write the whole list back at once, so load them
 * first or the file is replaced by a shorter list. The cache passes straight between its file and
 * a caller's list. The manifest is computed from the scan folders, so those must be loaded before
 * it is compared or written.
 */
#include "ScanSettings.h"

#include "DefaultScanFolders.h"
#include "OwnModule.h"
#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"

namespace
{
const char* const scanPathsFile = "ScanPaths.txt";
const char* const blacklistFile = "Blacklist.txt";
const char* const pluginCacheFile = "PluginCache.xml";
const char* const manifestFile = "ScanManifest.txt";
} // namespace

ScanSettings::ScanSettings (juce::AudioPluginFormatManager& f) : formats (f) {}

juce::File ScanSettings::getFile (const juce::String& name)
{
    return AppDataFolder::get().getChildFile (name);
}

juce::StringArray ScanSettings::defaultScanPaths()
{
    return DefaultScanFolders::get();
}

void ScanSettings::writeLineFile (const juce::File& file, const juce::StringArray& lines)
{
    // The lines are joined with a bare line feed, which the last argument turns into CR LF: "a"
    // and "b" become "a", CR LF, "b". An empty list gives an empty file.
    file.replaceWithText (lines.joinIntoString ("\n"), false, false, "\r\n");
}

juce::StringArray ScanSettings::readLineFile (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);
    return lines;
}

juce::StringArray ScanSettings::trimmedNonEmpty (const juce::StringArray& lines)
{
    juce::StringArray result;
    for (const auto& line : lines)
        if (const auto trimmed = line.trim(); trimmed.isNotEmpty())
            result.add (trimmed);
    return result;
}

//============================================================================== scan folders
void ScanSettings::loadScanPaths()
{
    const auto file = getFile (scanPathsFile);
    // An existing file wins even when it is empty, so a user who removed all folders does not get
    // the defaults back.
    if (file.existsAsFile())
    {
        scanPaths = trimmedNonEmpty (readLineFile (file));
        return;
    }
    scanPaths = defaultScanPaths();
    saveScanPaths();
}

void ScanSettings::saveScanPaths() const
{
    writeLineFile (getFile (scanPathsFile), scanPaths);
}

void ScanSettings::addScanPath (const juce::String& path)
{
    // Whole strings are compared, ignoring case: "C:\VST" and "c:\vst" count as one folder,
    // "C:\VST\" as another.
    if (path.isEmpty() || scanPaths.contains (path, true))
        return;
    scanPaths.add (path);
    saveScanPaths();
}

void ScanSettings::removeScanPath (const juce::String& path)
{
    scanPaths.removeString (path, true);
    saveScanPaths();
}

//============================================================================== blacklist
void ScanSettings::loadBlacklist()
{
    const auto file = getFile (blacklistFile);
    const juce::ScopedLock sl (blacklistLock);
    if (file.existsAsFile())
    {
        blacklist = trimmedNonEmpty (readLineFile (file));
        return;
    }
    blacklist = { defaultBlacklistEntry };
    saveBlacklistLocked();
}

// The caller must hold blacklistLock. Keeping it through the write also makes the file follow the
// order of the changes.
void ScanSettings::saveBlacklistLocked() const
{
    writeLineFile (getFile (blacklistFile), blacklist);
}

juce::StringArray ScanSettings::getBlacklist() const
{
    const juce::ScopedLock sl (blacklistLock);
    return blacklist;
}

void ScanSettings::addToBlacklist (const juce::String& entry)
{
    const auto trimmed = entry.trim();
    if (trimmed.isEmpty())
        return;

    const juce::ScopedLock sl (blacklistLock);
    // Test and insertion share one lock, so two threads adding the same entry cannot both pass.
    if (blacklist.contains (trimmed, true))
        return;
    blacklist.add (trimmed);
    saveBlacklistLocked();
}

void ScanSettings::removeFromBlacklist (const juce::String& entry)
{
    const juce::ScopedLock sl (blacklistLock);
    // The argument must equal a whole stored entry apart from case; a part of one removes nothing.
    blacklist.removeString (entry, true);
    saveBlacklistLocked();
}

bool ScanSettings::isBlacklisted (const juce::String& path) const
{
    if (path.isNotEmpty())
    {
        const juce::ScopedLock sl (blacklistLock);
        // An entry matches anywhere in the path, folders included: "eq" also excludes whatever
        // lies in a folder named "Sequencer".
        for (const auto& entry : blacklist)
            if (entry.isNotEmpty() && path.containsIgnoreCase (entry))
                return true;
    }
    return OwnModule::isOwnPluginFile (juce::File::createFileWithoutCheckingPath (path));
}

//============================================================================== cache
void ScanSettings::loadPluginCache (juce::KnownPluginList& list)
{
    const auto file = getFile (pluginCacheFile);
    if (! file.existsAsFile())
        return;
    // When parsing yields nothing, the list stays as it was; otherwise its contents are replaced.
    if (auto xml = StrictXml::parse (file, maxPluginCacheBytes))
        list.recreateFromXml (*xml);
}

void ScanSettings::savePluginCache (const juce::KnownPluginList& list)
{
    if (auto xml = list.createXml())
        xml->writeTo (getFile (pluginCacheFile));
}

//============================================================================== manifest
juce::FileSearchPath ScanSettings::buildScanSearchPath() const
{
    juce::FileSearchPath path;
    for (auto* format : formats.getFormats())
    {
        const auto defaults = format->getDefaultLocationsToSearch();
        for (int i = 0; i < defaults.getNumPaths(); ++i)
            path.addIfNotAlreadyThere (defaults[i]);
    }
    for (const auto& folder : scanPaths)
        path.addIfNotAlreadyThere (juce::File::createFileWithoutCheckingPath (folder));

    path.removeNonExistentPaths();
    // Dropping a folder that lies inside another listed one loses nothing, because the manifest's
    // search is recursive.
    path.removeRedundantPaths();
    return path;
}

juce::StringArray ScanSettings::computeScanManifest() const
{
    const auto searchPath = buildScanSearchPath();
    juce::StringArray manifest;
    for (auto* format : formats.getFormats())
    {
        for (const auto& identifier : format->searchPathsForPlugins (searchPath, true, false))
        {
            const auto file = juce::File::createFileWithoutCheckingPath (identifier);
            // Only this plug-in's own files are left out. Blacklisted ones stay in, so editing the
            // blacklist does not change the manifest.
            if (! OwnModule::isOwnPluginFile (file))
                manifest.add (identifier + "|" + juce::String (file.getLastModificationTime().toMilliseconds()));
        }
    }
    manifest.removeDuplicates (false);
    // A fixed order matters because scanManifestMatches compares line by line, and folder searches
    // promise none.
    manifest.sort (false);
    return manifest;
}

bool ScanSettings::scanManifestMatches() const
{
    const auto file = getFile (manifestFile);
    if (! file.existsAsFile())
        return false;

    auto saved = readLineFile (file);
    saved.removeEmptyStrings (true);
    // An empty saved manifest counts as no match, even when no plug-ins are installed.
    return ! saved.isEmpty() && saved == computeScanManifest();
}

void ScanSettings::writeScanManifest() const
{
    writeLineFile (getFile (manifestFile), computeScanManifest());
}
