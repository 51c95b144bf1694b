#pragma once

#include <juce_core/juce_core.h>

/** The framework's base64 form of a memory block ("<size>.<text>"), read from outside input.
    The framework's own reader allocates whatever size the text claims, a negative one
    included, so a crafted project could take the host down; this one refuses a size the
    text cannot hold. Any thread. */
class Base64Block
{
public:
    /** True with the decoded bytes, false (and the block left empty) for anything else. */
    static bool decode (const juce::String& text, juce::MemoryBlock& result);
};
