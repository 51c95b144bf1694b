/*
 * Resolves a saved plug-in identity in two stages: the known list first, then a scan of the single
 * file if the list has no entry for its path. Both stages leave the choice to IdentityMatcher and
 * log their outcome. A failure returns nullopt after recording the name in the shared LoadReport,
 * so callers need only test the result.
 */
#include "IdentityResolver.h"

#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/UiText.h"

using UiText::str;

IdentityResolver::IdentityResolver (ScanService& s, LoadReport& r) : scans (s), report (r) {}

juce::String IdentityResolver::nameForReport (const juce::String& path, const juce::String& wantedName)
{
    // The file name stands in when no name was saved, so the report entry still identifies
    // something. The path is not checked, as it may come from a state saved elsewhere.
    return wantedName.isNotEmpty() ? wantedName : juce::File::createFileWithoutCheckingPath (path).getFileName();
}

std::optional<juce::PluginDescription> IdentityResolver::resolve (const juce::String& path, int wantedUid,
                                                                  const juce::String& wantedName, bool restoring)
{
    const auto candidates = IdentityMatcher::candidatesAt (scans.getKnownPluginList(), path);
    // Only a path without any entry leads to a scan. If the list has entries but none fits the
    // wanted id or name, the matcher's fallbacks decide without scanning.
    if (candidates.isEmpty())
        return resolveByScan (path, wantedUid, wantedName, restoring);

    // The flag is inverted: a restore passes false, so two candidates that match neither id nor
    // name are refused, while a plain load takes the first.
    const auto match = IdentityMatcher::choose (candidates, wantedUid, wantedName, ! restoring);
    if (match.ambiguous)
    {
        reportAmbiguous (path, wantedUid, wantedName,
                         "AMBIG " + path + str (UiText::logSamePath) + juce::String (match.counted) + str (UiText::logAmbiguousTail));
        return std::nullopt;
    }

    // The index is valid here: the list is not empty, and the only outcome with chosen at -1 for a
    // filled list has returned as ambiguous.
    const auto& chosen = candidates.getReference (match.chosen);
    DiagnosticLog::appendChainRestoreLog ("HIT  " + path + " -> " + chosen.name + " uid=" + juce::String (chosen.uniqueId)
                                          + " want=" + wantedName + "/" + juce::String (wantedUid)
                                          + " samePath=" + juce::String (match.counted));
    return chosen;
}

std::optional<juce::PluginDescription> IdentityResolver::resolveByScan (const juce::String& path, int wantedUid,
                                                                        const juce::String& wantedName, bool restoring)
{
    const auto scan = scans.scanFileAlone (path, ScanService::interactiveFileTimeoutMs);
    const auto ms = juce::String (scan.elapsedMs);

    if (scan.found.isEmpty())
    {
        const auto n = nameForReport (path, wantedName);
        report.addMissing (n);
        report.lastLoadError = str (UiText::notInCache) + " (" + n + ")";
        DiagnosticLog::appendChainRestoreLog ("MISS " + path + " want=" + wantedName + "/" + juce::String (wantedUid)
                                              + str (UiText::logMissTail) + ms + " ms)");
        return std::nullopt;
    }

    // Handed over before choosing, so the scan's findings are passed on even when the choice turns
    // out ambiguous.
    scans.addToKnownList (scan.found);

    // The scan yields pointers while the matcher takes descriptions by value, so they are copied.
    juce::Array<juce::PluginDescription> found;
    for (auto* d : scan.found)
        found.add (*d);

    const auto match = IdentityMatcher::choose (found, wantedUid, wantedName, ! restoring);
    if (match.ambiguous)
    {
        reportAmbiguous (path, wantedUid, wantedName,
                         "AMBIG " + path + str (UiText::logScanFound) + juce::String (found.size()) + str (UiText::logAmbiguousTail));
        return std::nullopt;
    }

    const auto& chosen = found.getReference (match.chosen);
    DiagnosticLog::appendChainRestoreLog ("SCAN " + path + " -> " + chosen.name + " uid=" + juce::String (chosen.uniqueId)
                                          + str (UiText::logScanCount) + juce::String (found.size())
                                          + str (UiText::logScanCountTail) + ms + " ms)");
    return chosen;
}

void IdentityResolver::reportAmbiguous (const juce::String& path, int wantedUid, const juce::String& wantedName,
                                        const juce::String& logLine)
{
    const auto n = nameForReport (path, wantedName);
    // The suffix tells the two cases apart: an id or name was wanted but not matched, or the slot
    // carried neither.
    report.addMissing (n + str (wantedUid != 0 || wantedName.isNotEmpty() ? UiText::missingSubPlugin : UiText::missingShellSlot));
    report.lastLoadError = str (UiText::ambiguousSlot) + " (" + n + ")";
    DiagnosticLog::appendChainRestoreLog (logLine);
}
