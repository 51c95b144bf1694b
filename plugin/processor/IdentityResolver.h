#pragma once

#include "IdentityMatcher.h"
#include "LoadReport.h"
#include "plugin/discovery/ScanService.h"

#include <optional>

/** Turns a saved identity (file, unique id, name) into the description to load: from the
    known list, or by scanning the file alone in the worker when the list does not know it.
    Writes HIT/SCAN/MISS/AMBIG lines to ChainRestore.log and tells the user what is missing.
    Message thread (restores are moved there); a fallback scan blocks it for at most
    ScanService::interactiveFileTimeoutMs. */
class IdentityResolver
{
public:
    IdentityResolver (ScanService& scans, LoadReport& report);

    /** restoring: several candidates with nothing to choose by are refused instead of
        taking the first. */
    std::optional<juce::PluginDescription> resolve (const juce::String& path, int wantedUid,
                                                    const juce::String& wantedName, bool restoring);

    int getKnownTypeCount() const { return scans.getKnownPluginList().getNumTypes(); }

private:
    ScanService& scans;
    LoadReport& report;

    std::optional<juce::PluginDescription> resolveByScan (const juce::String& path, int wantedUid,
                                                          const juce::String& wantedName, bool restoring);
    void reportAmbiguous (const juce::String& path, int wantedUid, const juce::String& wantedName,
                          const juce::String& logLine);
    static juce::String nameForReport (const juce::String& path, const juce::String& wantedName);
};
