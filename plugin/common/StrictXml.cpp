#include "StrictXml.h"

#include <limits>
#include <string_view>

namespace
{
//============================================================================== decoding
/** The length of the valid UTF-8 sequence at p (p < end), or 0 for a NUL, a stray or missing
    continuation byte, an overlong form, a surrogate or a code point beyond U+10FFFF. */
size_t utf8SequenceLength (const juce::uint8* p, const juce::uint8* end)
{
    const auto lead = p[0];
    if (lead >= 0x01 && lead < 0x80)
        return 1;

    size_t length = 0;
    juce::uint8 low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}

bool isValidUtf8Bytes (const juce::uint8* p, size_t numBytes)
{
    const auto* end = p + numBytes;
    while (p < end)
    {
        const auto length = utf8SequenceLength (p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

std::optional<juce::String> fromUtf8 (const juce::uint8* p, size_t numBytes)
{
    if (! isValidUtf8Bytes (p, numBytes))
        return {};
    // The framework reads the first byte even of an empty range.
    if (numBytes == 0)
        return juce::String();
    const auto* start = reinterpret_cast<const char*> (p);
    return juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + numBytes));
}

std::optional<juce::String> fromUtf16 (const juce::uint8* p, size_t numBytes, bool bigEndian)
{
    if (numBytes % 2 != 0)
        return {};

    const auto unitAt = [p, bigEndian] (size_t i) {
        return bigEndian ? (juce::uint32) (p[i] << 8 | p[i + 1]) : (juce::uint32) (p[i + 1] << 8 | p[i]);
    };

    std::vector<juce::juce_wchar> chars;
    chars.reserve (numBytes / 2 + 1);
    for (size_t i = 0; i < numBytes; i += 2)
    {
        auto unit = unitAt (i);
        if (unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff))
            return {};
        if (unit >= 0xd800 && unit <= 0xdbff)
        {
            const auto next = i + 2 < numBytes ? unitAt (i + 2) : 0u;
            if (next < 0xdc00 || next > 0xdfff)
                return {};
            unit = 0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00);
            i += 2;
        }
        chars.push_back ((juce::juce_wchar) unit);
    }
    chars.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (chars.data()));
}

//============================================================================== markup
bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/** The framework's name characters below 128; any other character in a name is refused, so
    that both parsers end every name at the same place. */
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':'
           || c == '.';
}

int digitValue (char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
        return (c | 0x20) - 'a' + 10;
    return -1;
}

/** Walks the markup of a UTF-8 text without recursion, the way the framework's parser will
    walk it, and accepts only texts on which the two cannot disagree about where an element
    starts or ends: so the depth counted here is the depth the framework will recurse to. */
class MarkupScan
{
public:
    MarkupScan (const char* text, size_t numBytes) : pos (text), end (text + numBytes) {}

    bool accepts()
    {
        while (pos < end)
        {
            if (*pos == '<')
            {
                if (! markup())
                    return false;
            }
            else if (*pos == '&')
            {
                if (open.empty() || ! reference())
                    return false;
            }
            else if (open.empty() && ! isSpace (*pos))
                return false; // text outside the root element
            else
                ++pos;
        }
        return sawRoot && open.empty();
    }

private:
    const char* pos;
    const char* end;
    std::vector<std::string_view> open;
    bool sawRoot = false;

    bool startsWith (std::string_view prefix) const
    {
        return (size_t) (end - pos) >= prefix.size() && std::string_view (pos, prefix.size()) == prefix;
    }

    /** Moves past the opening and then past the next terminator; false when there is none. */
    bool skipPast (size_t openingLength, std::string_view terminator)
    {
        pos += openingLength;
        const auto at = std::string_view (pos, (size_t) (end - pos)).find (terminator);
        if (at == std::string_view::npos)
            return false;
        pos += at + terminator.size();
        return true;
    }

    bool skipSpaces()
    {
        const auto* start = pos;
        while (pos < end && isSpace (*pos))
            ++pos;
        return pos != start;
    }

    std::string_view name()
    {
        const auto* start = pos;
        while (pos < end && isNameChar (*pos))
            ++pos;
        return { start, (size_t) (pos - start) };
    }

    bool markup()
    {
        if (startsWith ("<!--"))
            return skipPast (4, "-->");
        // Inside an element, the framework's parser steps back over a processing instruction
        // that text follows, again and again without end.
        if (startsWith ("<?"))
            return open.empty() && skipPast (2, "?>");
        if (startsWith ("<![CDATA["))
            return ! open.empty() && skipPast (9, "]]>");
        if (startsWith ("</"))
            return endTag();
        return startTag(); // a DTD ("<!DOCTYPE") fails here: it is no name
    }

    bool endTag()
    {
        pos += 2;
        const auto tag = name();
        if (open.empty() || tag.empty() || tag != open.back())
            return false;
        open.pop_back();
        skipSpaces();
        return pos < end && *pos++ == '>';
    }

    bool startTag()
    {
        ++pos;
        const auto tag = name();
        if (tag.empty() || (sawRoot && open.empty()))
            return false;

        for (;;)
        {
            const bool spaced = skipSpaces();
            if (startsWith ("/>"))
            {
                pos += 2;
                sawRoot = true;
                return true;
            }
            if (startsWith (">"))
            {
                ++pos;
                sawRoot = true;
                open.push_back (tag);
                return (int) open.size() <= StrictXml::maxDepth;
            }
            if (! spaced || ! attribute())
                return false;
        }
    }

    bool attribute()
    {
        if (name().empty())
            return false;
        skipSpaces();
        if (! startsWith ("="))
            return false;
        ++pos;
        skipSpaces();
        if (pos == end || (*pos != '"' && *pos != '\''))
            return false;

        const char quote = *pos++;
        while (pos < end && *pos != quote)
        {
            if (*pos == '<')
                return false;
            if (*pos != '&')
                ++pos;
            else if (! reference())
                return false;
        }
        return pos < end && *pos++ == quote;
    }

    bool startsWithIgnoringCase (std::string_view lowerCasePrefix) const
    {
        if ((size_t) (end - pos) < lowerCasePrefix.size())
            return false;
        for (size_t i = 0; i < lowerCasePrefix.size(); ++i)
            if ((pos[i] >= 'A' && pos[i] <= 'Z' ? pos[i] - 'A' + 'a' : pos[i]) != lowerCasePrefix[i])
                return false;
        return true;
    }

    /** At '&': the predefined references (in any case, as the framework reads them) and
        numeric ones of a valid character. Anything else the framework would take as an
        entity of the file's own and search for its ';' past quotes and tags. */
    bool reference()
    {
        ++pos;
        for (std::string_view predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWithIgnoringCase (predefined))
            {
                pos += predefined.size();
                return true;
            }
        }

        if (pos == end || *pos != '#')
            return false;
        ++pos;
        const bool hex = pos < end && (*pos == 'x' || *pos == 'X');
        pos += hex ? 1 : 0;

        juce::uint64 value = 0;
        int digits = 0;
        for (; pos < end && *pos != ';'; ++pos, ++digits)
        {
            const int digit = digitValue (*pos, hex);
            if (digit < 0 || digits == (hex ? 8 : 12))
                return false;
            value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
        }
        if (pos == end || digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        ++pos;
        return true;
    }
};
} // namespace

bool StrictXml::isValidUtf8 (const char* bytes, size_t numBytes)
{
    return numBytes == 0 || (bytes != nullptr && isValidUtf8Bytes (reinterpret_cast<const juce::uint8*> (bytes), numBytes));
}

std::optional<juce::String> StrictXml::decodeText (const void* data, size_t numBytes)
{
    if (numBytes == 0)
        return juce::String();
    if (data == nullptr)
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return fromUtf8 (bytes + 3, numBytes - 3);
    if (numBytes >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe)
        return fromUtf16 (bytes + 2, numBytes - 2, false);
    if (numBytes >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff)
        return fromUtf16 (bytes + 2, numBytes - 2, true);
    return fromUtf8 (bytes, numBytes);
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::File& file, size_t maxBytes)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) juce::jmin (maxBytes, (size_t) INT64_MAX))
        return nullptr;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;

    // The file may have grown since its size was read: one byte more than allowed is enough
    // to know.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) juce::jmin (maxBytes, (size_t) INT32_MAX) + 1);
    return parse (bytes.getData(), bytes.getSize(), maxBytes);
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const void* data, size_t numBytes, size_t maxBytes)
{
    if (numBytes > maxBytes)
        return nullptr;
    const auto text = decodeText (data, numBytes);
    return text.has_value() ? parseText (*text) : nullptr;
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::String& text, size_t maxBytes)
{
    return text.getNumBytesAsUTF8() <= maxBytes ? parseText (text) : nullptr;
}

std::unique_ptr<juce::XmlElement> StrictXml::parseText (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();
    if (! isValidUtf8 (raw, numBytes) || ! MarkupScan (raw, numBytes).accepts())
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    return document.getLastParseError().isEmpty() ? std::move (xml) : nullptr;
}

double StrictXml::parseDouble (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    while (p.isDigit())
        ++p;
    if (*p == '.')
        ++p;
    while (p.isDigit())
        ++p;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        while (*p == '0')
            ++p;
        int digits = 0;
        for (auto q = p; q.isDigit(); ++q)
            ++digits;
        if (digits > 6)
            return negativeExponent ? 0.0 : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    }
    return text.getDoubleValue();
}

double StrictXml::doubleAttribute (const juce::XmlElement& e, juce::StringRef name, double fallback)
{
    return e.hasAttribute (name) ? parseDouble (e.getStringAttribute (name)) : fallback;
}
