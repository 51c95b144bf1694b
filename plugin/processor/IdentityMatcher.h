#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The one rule that picks a saved slot's plug-in among the candidates one file offers (a
    shell file offers several): its unique id first, else its name, else the only candidate;
    with several and nothing to choose by, the first one or none. Used by restore, by the
    revival of placeholders and by the fallback scan; a chain preset's slots whose file is not
    here are looked for anywhere in the list. Pure but for findAnywhere's look at the disk;
    any thread. */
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

    /** The first description of the list that is the saved plug-in (its unique id, which is
        not 0, and its name when one is saved, ignoring case) with a file that exists here,
        wherever that file lies; none otherwise. For a chain made on another machine, whose
        paths (another folder, another platform's form) name no file here. */
    static std::optional<juce::PluginDescription> findAnywhere (const juce::KnownPluginList& list, int wantedUid,
                                                                const juce::String& wantedName);

    /** The descriptions of the list whose file is path (ignoring case), in list order. */
    static juce::Array<juce::PluginDescription> candidatesAt (const juce::KnownPluginList& list,
                                                              const juce::String& path);
};
