/*
 * Checks how recorder display settings are read from XML, polled from their file, saved and given
 * themes, and how theme patterns are drawn. The settings tests that go through get() share one
 * object and one file, so values left by one test are still there in the next, and each sets up
 * what it then checks. The pattern tests share nothing and judge the drawing by the alpha of
 * single pixels in a transparent image.
 */
#include "plugin/floating/RecorderDisplaySettings.h"
#include "plugin/floating/ThemePattern.h"

#include <gtest/gtest.h>

namespace
{
// Text that does not parse fails the expectation without ending the test, and the default values
// come back.
RecorderDisplaySettings::Values readText (const juce::String& xmlText)
{
    RecorderDisplaySettings::Values v;
    auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr);
    if (xml != nullptr)
        RecorderDisplaySettings::readValues (*xml, v);
    return v;
}

/** Writes the file with a modification time of its own, so every write is seen. */
void writeSettingsFile (const juce::String& text, int version)
{
    const auto file = RecorderDisplaySettings::getFile();
    file.replaceWithText (text);
    // Set after the write, which stamps a time of its own. Versions lie a whole second apart
    // (version 1 is 1700000001000 ms), so coarse file times still differ.
    file.setLastModificationTime (juce::Time (1700000000000 + 1000 * (juce::int64) version));
}
} // namespace

TEST (RecorderDisplaySettings, FileValuesAreDefaultedAndClamped)
{
    struct Case { const char* xml; int theme, bg, text, priority; bool vertical; };
    // A lone opacity fills both opacities, and textOpacity then overrides it for the text only. In
    // the fourth row 10 rises to 30, 150 drops to 100, priority 7 becomes 2 and theme 99 ends at
    // 36.
    const Case cases[] = {
        { "<RecorderDisplaySettings/>", 36, 100, 100, 0, false },
        { "<RecorderDisplaySettings opacity=\"50\"/>", 36, 50, 50, 0, false },
        { "<RecorderDisplaySettings opacity=\"50\" textOpacity=\"70\"/>", 36, 50, 70, 0, false },
        { "<RecorderDisplaySettings bgOpacity=\"10\" textOpacity=\"150\" priority=\"7\" theme=\"99\" vertical=\"1\"/>", 36, 30, 100, 2, true },
        { "<RecorderDisplaySettings theme=\"-4\" priority=\"-1\"/>", 0, 100, 100, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto v = readText (c.xml);
        EXPECT_EQ (v.theme, c.theme) << c.xml;
        EXPECT_EQ (v.bgOpacity, c.bg) << c.xml;
        EXPECT_EQ (v.textOpacity, c.text) << c.xml;
        EXPECT_EQ (v.priority, c.priority) << c.xml;
        EXPECT_EQ (v.vertical, c.vertical) << c.xml;
    }

    // Three commas give four entries: spaces are trimmed, but empty entries stay. An empty
    // attribute gives no entry at all, not one empty one.
    EXPECT_EQ (readText ("<RecorderDisplaySettings rampHidden=\"1:2, 3:4,,\"/>").rampHidden,
               juce::StringArray ({ "1:2", "3:4", "", "" }));
    EXPECT_TRUE (readText ("<RecorderDisplaySettings rampHidden=\"\"/>").rampHidden.isEmpty());
}

TEST (RecorderDisplaySettings, FileIsPolledByModificationTimeAndForeignFilesAreIgnored)
{
    auto& settings = RecorderDisplaySettings::get();
    writeSettingsFile ("<RecorderDisplaySettings theme=\"5\" bgOpacity=\"60\"/>", 1);
    EXPECT_TRUE (settings.loadDisplaySettings());
    EXPECT_EQ (settings.getValues().theme, 5) << RecorderDisplaySettings::getFile().loadFileAsString();
    EXPECT_FALSE (settings.loadDisplaySettings()); // unchanged: not read again

    // Three files that must leave the values alone: a foreign root tag, XML cut short, and one
    // that is too large. Each has a newer version, since with an unchanged time it would be
    // skipped unread and prove nothing.
    writeSettingsFile ("<SomethingElse theme=\"7\"/>", 2);
    settings.loadDisplaySettings();
    writeSettingsFile ("<RecorderDisplaySettings theme=", 3);
    settings.loadDisplaySettings();
    // The padding alone reaches the limit, so the markup around it takes the file over.
    const auto padding = juce::String::repeatedString ("x", (int) RecorderDisplaySettings::maxFileBytes);
    writeSettingsFile ("<RecorderDisplaySettings theme=\"9\" padding=\"" + padding + "\"/>", 4);
    settings.loadDisplaySettings();
    EXPECT_EQ (settings.getValues().theme, 5);
    EXPECT_EQ (settings.getValues().bgOpacity, 60);

    auto v = settings.getValues();
    v.rampHidden = { "1000001:2", "1000001:3" };
    v.vertical = true;
    settings.setValues (v);
    settings.saveDisplaySettings();
    // The comparison starts at the root tag, past any XML declaration, and is exact down to
    // attribute order and the CRLF wrap. textOpacity is 100 because the accepted file gave none.
    EXPECT_EQ (RecorderDisplaySettings::getFile().loadFileAsString().fromFirstOccurrenceOf ("<RecorderDisplaySettings", true, false).trim(),
               "<RecorderDisplaySettings theme=\"5\" bgOpacity=\"60\" textOpacity=\"100\" rampHidden=\"1000001:2,1000001:3\"\r\n"
               "                         vertical=\"1\" priority=\"0\" showScenes=\"1\"/>");
}

TEST (RecorderDisplaySettings, ThemesComeFromTheTable)
{
    auto& settings = RecorderDisplaySettings::get();
    settings.applyTheme (25);
    EXPECT_EQ (settings.getValues().theme, 25);
    EXPECT_EQ (settings.currentTheme().c0, 0xFFFFF4F8u);
    EXPECT_EQ (settings.currentTheme().pattern, 1);
    EXPECT_EQ (ThemeTable::name (25), juce::String (juce::CharPointer_UTF8 (u8"猫爪粉嫩")));

    // An unknown number applied directly falls to theme 0, whereas 99 read from a file ends at 36.
    settings.applyTheme (99);
    EXPECT_EQ (settings.getValues().theme, 0);
    EXPECT_EQ (settings.currentTheme().c4, 0xFF2EE6B8u);
    EXPECT_EQ (ThemeTable::name (36), juce::String (juce::CharPointer_UTF8 (u8"多巴胺白粉蓝")));
    EXPECT_EQ (ThemeTable::row (36).c18, 0x33FF9EC4u);
}

TEST (ThemePattern, EveryKindDrawsItsShapesAndNothingElse)
{
    // Per kind: a point on a shape and a point that no shape covers, in tile coordinates.
    struct Case { int kind; juce::Point<int> on, off; };
    const Case cases[] = { { 1, { 23, 29 }, { 2, 2 } },   { 2, { 9, 54 }, { 62, 60 } },  { 3, { 14, 16 }, { 2, 50 } },
                           { 4, { 14, 16 }, { 40, 40 } }, { 5, { 23, 14 }, { 23, 23 } }, { 6, { 8, 8 }, { 20, 10 } },
                           { 7, { 10, 10 }, { 35, 10 } }, { 8, { 33, 13 }, { 23, 23 } }, { 9, { 14, 32 }, { 5, 5 } },
                           { 10, { 24, 22 }, { 40, 40 } }, { 11, { 34, 12 }, { 40, 25 } } };
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 160, 160, true);
        {
            juce::Graphics g (image);
            ThemePattern::draw (g, { 0.0f, 0.0f, 160.0f, 160.0f }, 0.0f, c.kind, juce::Colours::red);
        }
        // The shape must recur one tile further right and down. Kind 2 is probed at y 54, so a
        // tile above 105 would put the repeat outside the 160-pixel image.
        const auto tile = (int) ThemePattern::tileSize (c.kind);
        EXPECT_GT (image.getPixelAt (c.on.x, c.on.y).getAlpha(), 100) << "kind " << c.kind;
        EXPECT_GT (image.getPixelAt (c.on.x + tile, c.on.y + tile).getAlpha(), 100) << "kind " << c.kind << " repeated";
        EXPECT_EQ (image.getPixelAt (c.off.x, c.off.y).getAlpha(), 0) << "kind " << c.kind;
    }

    // The faint line of kind 6 is drawn at 0.45 of the colour's alpha.
    juce::Image faint (juce::Image::ARGB, 46, 46, true);
    {
        juce::Graphics g (faint);
        ThemePattern::draw (g, { 0.0f, 0.0f, 46.0f, 46.0f }, 0.0f, 6, juce::Colours::red);
    }
    // A 1-pixel line centred on a pixel edge: half of it lands in each of the two rows.
    EXPECT_NEAR (faint.getPixelAt (20, 22).getAlpha() + faint.getPixelAt (20, 23).getAlpha(), 0.45 * 255, 12);
}

TEST (ThemePattern, NothingIsDrawnOutsideTheRoundedCornerOrWithATransparentColour)
{
    juce::Image image (juce::Image::ARGB, 46, 46, true);
    {
        juce::Graphics g (image);
        ThemePattern::draw (g, { 0.0f, 0.0f, 46.0f, 46.0f }, 14.0f, 7, juce::Colours::red);
        ThemePattern::draw (g, { 0.0f, 0.0f, 46.0f, 46.0f }, 0.0f, 5, juce::Colours::transparentBlack);
        ThemePattern::draw (g, { 0.0f, 0.0f, 46.0f, 46.0f }, 0.0f, 0, juce::Colours::red);
    }
    // With radius 14 the corner's arc is centred on (14, 14). This pixel's centre is about 17.7
    // away, hence cut off, while (12, 12) lies well inside.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (12, 12).getAlpha(), 100);
    // This point is inside the rounded area, so it is empty only if none of the three calls draws
    // there.
    EXPECT_EQ (image.getPixelAt (40, 8).getAlpha(), 0);
}
