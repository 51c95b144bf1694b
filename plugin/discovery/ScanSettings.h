#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What carries plug-in discovery from one run to the next: the user's extra scan folders
    (ScanPaths.txt), the blacklist (Blacklist.txt), the plug-in cache (PluginCache.xml) and
    the scan manifest (ScanManifest.txt), all in the application-data folder.

    Scan folders are used on the message thread only; the blacklist may be read and extended
    from any thread. Each instance keeps its own copies and writes files back whole. */
class ScanSettings
{
public:
    explicit ScanSettings (juce::AudioPluginFormatManager& formats);

    void loadScanPaths();
    void saveScanPaths() const;
    juce::StringArray getScanPaths() const { return scanPaths; }
    void addScanPath (const juce::String& path);
    void removeScanPath (const juce::String& path);

    void loadBlacklist();
    juce::StringArray getBlacklist() const;
    void addToBlacklist (const juce::String& entry);
    void removeFromBlacklist (const juce::String& entry);
    /** True when the path contains a blacklist entry (any letter case), or is this plug-in's own. */
    bool isBlacklisted (const juce::String& path) const;

    /** Thousands of plug-ins fit in a few MiB; a larger cache is not read. */
    static constexpr size_t maxPluginCacheBytes = 32 * 1024 * 1024;

    static void loadPluginCache (juce::KnownPluginList& list);
    static void savePluginCache (const juce::KnownPluginList& list);

    /** Every format's default folders, then the user's, without missing or nested ones. */
    juce::FileSearchPath buildScanSearchPath() const;
    /** "identifier|modification ms" per plug-in file on the search path, unique and sorted. */
    juce::StringArray computeScanManifest() const;
    bool scanManifestMatches() const;
    void writeScanManifest() const;

    static juce::File getFile (const juce::String& name);
    static juce::StringArray defaultScanPaths();
    static constexpr const char* defaultBlacklistEntry = "WavesHeadTracker";

    /** Line files: UTF-8 without byte-order mark, CR LF between lines, none after the last. */
    static void writeLineFile (const juce::File& file, const juce::StringArray& lines);
    /** Any line ending, UTF-8 or UTF-16 with a byte-order mark. */
    static juce::StringArray readLineFile (const juce::File& file);

private:
    juce::AudioPluginFormatManager& formats;
    juce::StringArray scanPaths;
    juce::StringArray blacklist;
    juce::CriticalSection blacklistLock;

    void saveBlacklistLocked() const;
    static juce::StringArray trimmedNonEmpty (const juce::StringArray& lines);
};
