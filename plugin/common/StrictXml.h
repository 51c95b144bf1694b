#pragma once

#include <juce_core/juce_core.h>

/** Parses outside XML strictly: text that is not valid UTF-8 or has any parse error counts
    as unreadable (the framework's parser would otherwise read past the end of bad UTF-8, or
    return half an element of a truncated file). */
class StrictXml
{
public:
    /** Whether bytes are valid UTF-8: the framework's parser reads past the end of a text
        that is not. */
    static bool isValidUtf8 (const char* bytes, size_t numBytes);

    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
};
