/*
 * Feeds StrictXml byte blocks, strings and files, and checks which are accepted and what comes
 * out. Text decoding is tested by itself first, then parsing with its limits on depth, syntax and
 * size, then the reading of numbers from text and attributes. Refusal shows as an empty optional
 * from decoding and as a null pointer from parsing. Most tests are tables of input and expected
 * result, so a new case usually needs just a new row.
 */
#include "plugin/common/StrictXml.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The plain const char* constructor of juce::String is meant for ASCII, so other text has to go
// through CharPointer_UTF8.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// The innermost element is empty, so the result has exactly depth levels: nested (2) gives
// "<a><a></a></a>".
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

/** A file in the temporary home folder of the test run. */
juce::File scratchFile (const juce::MemoryBlock& bytes)
{
    // The name is fixed, so a second call overwrites the first file; the caller deletes it when
    // done.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("strict-xml-test.xml");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

TEST (StrictXml, DecodesUtf8AndUtf16WithTheirMarksAndRefusesBrokenText)
{
    struct Case
    {
        // Rows that contain a NUL pass their length explicitly, because a bare literal would be
        // cut at the first NUL.
        std::string bytes;
        // No value means the bytes must be refused, whereas an empty string means they are valid
        // and hold no characters.
        std::optional<juce::String> text;
    };
    const auto none = std::optional<juce::String>();
    // The emoji rows exercise surrogate pairs in both byte orders: D83D DE00 gives 0x10000 + 0x3D
    // * 0x400 + 0x200 = 0x1F600.
    const Case cases[] = {
        { "", juce::String() },
        { "<a/>", juce::String ("<a/>") },
        { "\xef\xbb\xbf", juce::String() }, // the mark alone
        { "\xef\xbb\xbf<a/>", juce::String ("<a/>") },
        { "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", utf8 (u8"é中😀") },
        { std::string ("\xff\xfe<\0a\0/\0>\0", 10), juce::String ("<a/>") },
        { std::string ("\xfe\xff\0\xe9\x4e\x2d\xd8\x3d\xde\x00", 10), utf8 (u8"é中😀") },
        { std::string ("\xff\xfe\x3d\xd8\x00\xde", 6), utf8 (u8"😀") },
        { "\xff\xfe", juce::String() },
        // Broken UTF-8: cut short, stray continuation, overlong, surrogate, past U+10FFFF, NUL.
        { "\xf0\x9f\x98", none },
        { "a\x80", none },
        { "\xc0\xaf", none },
        { "\xe0\x80\xaf", none },
        { "\xed\xa0\x80", none },
        { "\xf4\x90\x80\x80", none },
        { "\xff", none },
        { std::string ("a\0b", 3), none },
        { "\xef\xbb\xbf\xc3", none },
        // Broken UTF-16: odd length, lone surrogates, NUL.
        { std::string ("\xff\xfe<\0a", 5), none },
        { std::string ("\xff\xfe\x3d\xd8", 4), none },
        { std::string ("\xff\xfe\x3d\xd8\x41\x00", 6), none },
        { std::string ("\xfe\xff\xde\x00", 4), none },
        { std::string ("\xff\xfe\x41\x00\x00\x00", 6), none },
    };
    for (const auto& c : cases)
    {
        // A block of exactly the bytes, so that a read past the end is one past the allocation.
        const juce::MemoryBlock block (c.bytes.data(), c.bytes.size());
        const auto decoded = StrictXml::decodeText (block.getData(), block.getSize());
        // Shown as hex because many of the inputs are not printable text.
        const auto shown = juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
        // Stops the test on a mismatch, so that below either both optionals hold a value or
        // neither does.
        ASSERT_EQ (decoded.has_value(), c.text.has_value()) << shown;
        if (decoded.has_value())
        {
            EXPECT_EQ (*decoded, *c.text) << shown;
        }
    }
}

TEST (StrictXml, NestingBeyondTheCapIsUnreadableHoweverItIsDressed)
{
    // More end tags than the 300 levels they accompany: a counter that took them for real ones
    // would fall far enough to let the nesting through.
    const auto closes = juce::String::repeatedString ("</x>", 400);
    struct Case
    {
        juce::String text;
        bool readable;
    };
    // In the row with 5000 siblings, <r> is one level and nested() adds maxDepth - 1, which lands
    // exactly on the cap.
    const Case cases[] = {
        { nested (StrictXml::maxDepth), true },
        { nested (StrictXml::maxDepth + 1), false },
        { nested (100000), false }, // would exhaust the stack of a recursive parser
        // Elements closed at once do not count.
        { "<r>" + juce::String::repeatedString ("<a/>", 5000) + nested (StrictXml::maxDepth - 1) + "</r>", true },
        // End tags inside a comment, a CDATA section or an attribute value end nothing.
        { "<r><!--" + closes + "-->" + nested (300) + "</r>", false },
        { "<r><![CDATA[" + closes + "]]>" + nested (300) + "</r>", false },
        { "<r v=\"" + closes.replace ("<", "&lt;") + "\">" + nested (300) + "</r>", false },
    };
    // The longest text here, nested (100000), is 700,000 bytes. A cap of 16 MiB keeps size out of
    // it, so depth alone decides.
    for (const auto& c : cases)
        EXPECT_EQ (StrictXml::parse (c.text, 16 * 1024 * 1024) != nullptr, c.readable) << c.text.substring (0, 60);

    const auto deepest = StrictXml::parse (nested (StrictXml::maxDepth));
    ASSERT_NE (deepest, nullptr);
    // Starts at 1 for the root and adds one per step down, to show that no level was dropped in
    // parsing.
    int depth = 1;
    for (auto* e = deepest.get(); e->getFirstChildElement() != nullptr; e = e->getFirstChildElement())
        ++depth;
    EXPECT_EQ (depth, StrictXml::maxDepth);
}

TEST (StrictXml, OnlyOneCompleteWellFormedElementIsRead)
{
    // The first two literals have no comma between them and form one document; the third is a
    // document of its own.
    const char* readable[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- a > b --><?pi <b>?><a x=\"1\" y='&lt;&AMP;&#65;&#x1F600;'>t &gt; u"
        "<![CDATA[<raw>&]]><!-- c --><b/>v<c  z = \"\" ></c ></a><!-- d -->\n",
        "<a:b-c.d_1/>",
    };
    for (const auto* text : readable)
        EXPECT_NE (StrictXml::parse (juce::String (text)), nullptr) << text;

    // Each row stands alone, and any one that parses to an element fails the test.
    const char* unreadable[] = {
        "", "   ", "text", "<a>", "<a><b></a>", "<a></b>", "<a/><b/>", "<a/>text", "text<a/>", "<a b=\"1\"", "<a><!-- </a>",
        "<a><![CDATA[</a>", "<a><?pi?></a>", "<a b=\"1\"c=\"2\"/>", "<a b=c/>", "<a b=\"<\"/>", "<a \"b\"/>", "< a/>", "<a/ >", "<a>&unknown;</a>",
        "<a>&amp</a>", "<a>&#;</a>", "<a>&#x;</a>", "<a>&#0;</a>", "<a>&#xD800;</a>", "<a>&#x110000;</a>", "<a>&#1234567890123;</a>",
        "<a>&#12a;</a>", "&amp;<a/>",
        // The framework expands entities a file declares, recursively without end for this one.
        "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        // The framework steps back over this instruction without end.
        "<a><?pi x?>text</a>",
    };
    for (const auto* text : unreadable)
        EXPECT_EQ (StrictXml::parse (juce::String (text)), nullptr) << text;
    // Kept out of the table because it needs utf8(): element names outside ASCII are refused,
    // although XML itself permits this one.
    EXPECT_EQ (StrictXml::parse (utf8 (u8"<é/>")), nullptr);

    // Whatever the framework writes is read back as it was.
    juce::XmlElement written ("Root");
    // XML 1.0 has no place for U+0001, even as a character reference, yet text with it must
    // survive the round trip.
    written.setAttribute ("text", utf8 (u8"<\"quoted\" & 'apostrophes'>\r\n\ttab \x01 中文"));
    written.createNewChildElement ("Child")->addTextElement (utf8 (u8"a < b && c > d ]]> 😀"));
    const auto read = StrictXml::parse (written.toString());
    ASSERT_NE (read, nullptr);
    // With false, the order of attributes has to match as well.
    EXPECT_TRUE (read->isEquivalentTo (&written, false)) << written.toString();
}

TEST (StrictXml, TextsAndFilesOverTheirCapAreRefused)
{
    const juce::String text ("<a>0123456789</a>"); // 17 bytes
    // The cap is inclusive: 17 bytes pass a cap of 17 and fail one of 16.
    EXPECT_NE (StrictXml::parse (text, 17), nullptr);
    EXPECT_EQ (StrictXml::parse (text, 16), nullptr);
    EXPECT_EQ (StrictXml::parse (text.toRawUTF8(), 17, 16), nullptr);
    // The markup adds 9 bytes to the defaultMaxBytes characters of the value, so the text is just
    // over the default cap.
    EXPECT_EQ (StrictXml::parse ("<a v=\"" + juce::String::repeatedString ("x", (int) StrictXml::defaultMaxBytes) + "\"/>"), nullptr);

    // The cap counts the file's bytes, so a UTF-16 file needs room for its two bytes a character.
    juce::MemoryBlock utf16 ("\xff\xfe", 2);
    for (auto c : text)
    {
        const char unit[] = { (char) c, 0 };
        // Low byte first, to match the FF FE mark; the zero high byte is right because the text is
        // ASCII.
        utf16.append (unit, 2);
    }
    const auto file = scratchFile (utf16);
    // 2 bytes of mark plus 17 * 2 bytes of text make 36.
    EXPECT_NE (StrictXml::parse (file, 36), nullptr);
    EXPECT_EQ (StrictXml::parse (file, 35), nullptr);
    EXPECT_EQ (StrictXml::parse (file.getSiblingFile ("no-such-file.xml")), nullptr);
    file.deleteFile();
}

TEST (StrictXml, NumbersReadAsTheFrameworkReadsThemButHugeExponentsDoNotOverflow)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // Reading stops at the first character that cannot continue the number, so the second point in
    // "1.2.3e999999999" leaves 1.2 and its exponent is not reached. Leading zeros do not make an
    // exponent huge: "3e0000000000000002" is 3 * 10^2.
    const std::pair<const char*, double> cases[] = {
        { "1.5", 1.5 }, { " 2e3", 2000.0 }, { "-0.25x", -0.25 }, { "abc", 0.0 }, { "", 0.0 }, { "1.2.3e999999999", 1.2 },
        { "0000000000000000E00000014764527522127515193", inf }, { "-1e9999999", -inf }, { "1e-99999999", 0.0 },
        { "3e0000000000000002", 300.0 },
    };
    // Compared exactly, since a tolerance would not work for infinities: their difference is not a
    // number.
    for (const auto& [text, value] : cases)
        EXPECT_EQ (StrictXml::parseDouble (text), value) << text;

    const auto xml = juce::parseXML ("<a gain=\"7e1234567890\"/>");
    // The fallback of 1.0 differs from the 0.0 that unreadable text gives, so the two outcomes
    // cannot be confused.
    EXPECT_EQ (StrictXml::doubleAttribute (*xml, "gain", 1.0), inf);
    EXPECT_EQ (StrictXml::doubleAttribute (*xml, "missing", 1.0), 1.0);
}
