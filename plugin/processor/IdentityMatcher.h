#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The one rule that picks a saved slot's plug-in among the candidates one file offers (a
    shell file offers several): its unique id first, else its name, else the only candidate;
    with several and nothing to choose by, the first one or none. Used by restore, by the
    revival of placeholders and by the fallback scan. Pure; any thread. */
class IdentityMatcher
{
public:
    struct Match
    {
        /** Index into the candidates, -1 for none. */
        int chosen = -1;
        /** Candidates counted: up to and including an id match, otherwise all of them. */
        int counted = 0;
        /** Several candidates and nothing to choose by. */
        bool ambiguous = false;
    };

    /** firstOfMany: an ambiguous choice takes the first candidate instead of none. */
    static Match choose (const juce::Array<juce::PluginDescription>& candidates, int wantedUid,
                         const juce::String& wantedName, bool firstOfMany);

    /** The descriptions of the list whose file is path (ignoring case), in list order. */
    static juce::Array<juce::PluginDescription> candidatesAt (const juce::KnownPluginList& list,
                                                              const juce::String& path);
};
