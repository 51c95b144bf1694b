// The floating window's widgets and rules that need no desktop: the clock, the waveform's
// columns, the level strip's bars, the size rule and the ramp-button text.
#include "plugin/floating/FloatingRecorderWindow.h"
#include "plugin/floating/MiniLevelStrip.h"
#include "plugin/floating/RampButton.h"
#include "plugin/floating/RecorderWaveform.h"

#include <gtest/gtest.h>

TEST (FloatingWidgets, TheClockCountsWholeMinutesPastAnHour)
{
    // Fractions of a second are cut, not rounded, so 59.9 reads 00:59. Minutes never roll over
    // into hours: 3665 is 61 * 60 + 5 and reads 61:05. A negative time reads as zero.
    const std::pair<double, const char*> cases[] = { { 0.0, "00:00" }, { 59.9, "00:59" }, { 65.0, "01:05" }, { 3665.0, "61:05" }, { -3.0, "00:00" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (FloatingRecorderWindow::clockText (seconds), text) << seconds;
}

TEST (FloatingWidgets, WaveformColumnsTakeTheLargestPeakTheyCover)
{
    std::vector<float> hundred (100);
    for (size_t i = 0; i < hundred.size(); ++i)
        hundred[i] = (float) i / 100.0f;
    // With more columns than peaks each peak is repeated: 300 columns over 100 peaks give three
    // each, so column 299 shows peak 99.
    const auto wide = RecorderWaveform::columnsOf (hundred, 300);
    ASSERT_EQ (wide.size(), 300u);
    for (int c = 0; c < 300; ++c)
        EXPECT_EQ (wide[(size_t) c], hundred[(size_t) (c / 3)]) << c;

    // Ten peaks fall to each column here. Peak 15 lies in column 1, which covers 10 to 19, so the
    // columns on either side must stay at 0.1.
    std::vector<float> many (3000, 0.1f);
    many[15] = 0.9f;
    const auto narrow = RecorderWaveform::columnsOf (many, 300);
    EXPECT_EQ (narrow[1], 0.9f);
    EXPECT_EQ (narrow[0], 0.1f);
    EXPECT_EQ (narrow[2], 0.1f);

    // Without peaks the result still has the requested number of columns, all at zero.
    EXPECT_EQ (RecorderWaveform::columnsOf ({}, 10), std::vector<float> (10, 0.0f));
}

TEST (FloatingWidgets, LevelStripsShowABarPerFivePixelsUpToTwentyFour)
{
    // A partial bar is dropped, so 26 pixels give 5 bars and 4 give none. 200 pixels would hold 40
    // and stop at the cap of 24.
    const std::pair<int, int> cases[] = { { 26, 5 }, { 200, 24 }, { 4, 0 }, { 5, 1 }, { 0, 0 } };
    for (const auto& [width, bars] : cases)
        EXPECT_EQ (MiniLevelStrip::numBarsFor (width), bars) << width;
}

TEST (FloatingWidgets, TheSizeRuleOfBothLayouts)
{
    struct Case { bool vertical, collapsed, settings; int ramps, width, height; };
    // In the horizontal rows three ramps add 162 to the width, 54 each, and open settings add 176
    // to the height. In the vertical rows with two ramps, open settings widen 64 to 210 and add
    // 200 to the height.
    const Case cases[] = {
        { false, true, false, 0, 263, 46 },    { false, true, false, 3, 425, 46 },
        { false, false, false, 3, 661, 200 },  { false, false, true, 3, 661, 376 },
        { false, true, true, 0, 263, 46 },     // collapsed wins over open settings
        { true, true, false, 2, 64, 318 },     { true, false, false, 2, 64, 478 },
        { true, false, true, 2, 210, 678 },    { true, true, true, 0, 210, 204 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FloatingRecorderWindow::sizeFor (c.vertical, c.collapsed, c.settings, c.ramps), juce::Point<int> (c.width, c.height))
            << c.vertical << c.collapsed << c.settings << c.ramps;
}

TEST (FloatingWidgets, RampButtonTextShrinksToFitButNotBelowNinePoints)
{
    // That leaves 38 for the text. The single digit fits and keeps its full height, while the
    // longest name ends exactly on the floor of 9.
    const float width = 46.0f - 8.0f;
    EXPECT_EQ (RampButton::fittedFontHeight ("7", 18.0f, width), 18.0f);
    const auto twelve = RampButton::fittedFontHeight ("Delay Throws", 17.0f, width);
    EXPECT_LT (twelve, 17.0f);
    EXPECT_GE (twelve, 9.0f);
    EXPECT_EQ (RampButton::fittedFontHeight ("A very long name for one ramp button", 17.0f, width), 9.0f);
}
