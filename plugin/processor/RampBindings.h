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
};
