/*
 * Searches lists of plug-in descriptions by path, id or name, in list order. choose answers with
 * an index into the caller's array, such as the one candidatesAt returns, so that array must stay
 * unchanged until the index is used.
 */
#include "IdentityMatcher.h"

IdentityMatcher::Match IdentityMatcher::choose (const juce::Array<juce::PluginDescription>& candidates, int wantedUid,
                                                const juce::String& wantedName, bool firstOfMany)
{
    Match match;
    match.counted = candidates.size();

    // An id of 0 skips this search. With candidate ids 5, 7, 9 and 7 wanted, chosen is 1 and
    // counted is 2.
    if (wantedUid != 0)
        for (int i = 0; i < candidates.size(); ++i)
            if (candidates.getReference (i).uniqueId == wantedUid)
                return { i, i + 1, false };

    if (wantedName.isNotEmpty())
        for (int i = 0; i < candidates.size(); ++i)
            if (candidates.getReference (i).name.equalsIgnoreCase (wantedName))
                return { i, candidates.size(), false };

    // Reached also when an id or name was wanted but not found: a lone candidate is still taken.
    if (candidates.size() == 1)
        match.chosen = 0;
    else if (candidates.size() > 1)
    {
        match.ambiguous = ! firstOfMany;
        match.chosen = firstOfMany ? 0 : -1;
    }
    return match;
}

juce::Array<juce::PluginDescription> IdentityMatcher::candidatesAt (const juce::KnownPluginList& list,
                                                                    const juce::String& path)
{
    juce::Array<juce::PluginDescription> result;
    for (const auto& d : list.getTypes())
        if (d.fileOrIdentifier.equalsIgnoreCase (path))
            result.add (d);
    return result;
}

std::optional<juce::PluginDescription> IdentityMatcher::findAnywhere (const juce::KnownPluginList& list, int wantedUid,
                                                                      const juce::String& wantedName)
{
    if (wantedUid == 0)
        return std::nullopt;
    // The path is tested before a File is made from it, because juce::File expects an absolute
    // path.
    for (const auto& d : list.getTypes())
        if (d.uniqueId == wantedUid && (wantedName.isEmpty() || d.name.equalsIgnoreCase (wantedName))
            && juce::File::isAbsolutePath (d.fileOrIdentifier) && juce::File (d.fileOrIdentifier).exists())
            return d;
    return std::nullopt;
}
