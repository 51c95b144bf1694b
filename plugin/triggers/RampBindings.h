#pragma once

#include <juce_core/juce_core.h>

/** RampBindings.xml: pairs of ramp keys that trigger together. Read on every lookup and
    rewritten whole on every change; an unreadable file behaves as an empty one. Message
    thread (the editor, the floating window, ramp triggers); no lock: the last writer wins. */
class RampBindings
{
public:
    /** A real file holds a few pairs; a larger one reads as empty rather than stalling a trigger. */
    static constexpr size_t maxFileBytes = 1024 * 1024;

    static juce::File getFile();

    /** The key bound to key, or empty. */
    static juce::String getPartner (const juce::String& key);

    /** Binds key to partner (empty: unbinds key), dropping both keys' earlier pairs. */
    static void setBinding (const juce::String& key, const juce::String& partner);

    /** "a|b" with the smaller key (plain string order) first. */
    static juce::String pairOf (const juce::String& x, const juce::String& y);
    /** The usable pairs of the file, each as pairOf gives it, once, in the file's order (two
        non-empty, different keys); none when the file is missing, unreadable or foreign. */
    static juce::StringArray readPairs();
    /** Replaces the file with one "Pair" per entry that has a "|" after its first character. */
    static void writePairs (const juce::StringArray& pairs);
    /** An entry split at its first "|"; false when there is none after its first character. */
    static bool splitPair (const juce::String& entry, juce::String& a, juce::String& b);
};
