#pragma once

#include <juce_core/juce_core.h>

/** Parses side files strictly: a document with any parse error counts as unreadable (the
    framework's lenient parser would otherwise return half an element of a truncated file). */
class StrictXml
{
public:
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
};
