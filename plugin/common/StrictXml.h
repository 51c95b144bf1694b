#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Parses outside XML strictly. Any thread.

    Outside text counts as unreadable (nullptr) unless it decodes cleanly, stays within a byte
    cap and is one complete element nested at most maxDepth deep, without a DTD, with only the
    predefined and numeric character references, with processing instructions only outside
    the element, and with matching end tags. The framework's parser alone would read past the
    end of bad UTF-8, return half an element of a truncated file, recurse once per nesting
    level until the stack runs out, expand entities that the file declares itself, and loop
    for ever on a processing instruction followed by text. */
class StrictXml
{
public:
    /** Deeper than any file this product reads; far below what exhausts a thread's stack. */
    static constexpr int maxDepth = 256;
    /** For small side files; callers that read larger sources pass their own cap. */
    static constexpr size_t defaultMaxBytes = 1024 * 1024;

    /** Whether bytes are valid UTF-8 (shortest forms, no surrogates) without a NUL character,
        which no outside text here holds and at which the framework would stop reading. */
    static bool isValidUtf8 (const char* bytes, size_t numBytes);

    /** Outside bytes as text: UTF-8 with or without a byte-order mark, or UTF-16 (either byte
        order) with one. None when the bytes are not valid in that encoding or hold a NUL. */
    static std::optional<juce::String> decodeText (const void* data, size_t numBytes);

    /** A file larger than maxBytes is refused without being read. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file, size_t maxBytes = defaultMaxBytes);
    /** Bytes as decodeText takes them; more than maxBytes are refused before decoding. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, size_t maxBytes);
    /** Text of more than maxBytes as UTF-8 is refused. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, size_t maxBytes = defaultMaxBytes);

    /** Outside text as a number, as the framework reads it (leading space, trailing garbage
        and no digits at all give what it gives), except an exponent of more than six digits:
        the framework's reader overflows on it (undefined behaviour); here it gives infinity of
        the mantissa's sign, or zero for a negative exponent. */
    static double parseDouble (const juce::String& text);
    /** An attribute read with parseDouble; the fallback when the attribute is missing. */
    static double doubleAttribute (const juce::XmlElement&, juce::StringRef name, double fallback);

private:
    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);
};
