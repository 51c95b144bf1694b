/*
 * Checks how a notice dialog handles keys, lays out its button and paints itself, without opening
 * a window. Keys go straight to its handler, the button is fired through the message loop, and the
 * painting is judged from a snapshot. Closing is seen through the close callback, which the tests
 * set to a counter. The pixel positions hold for a size of 440 by 236, so that size is set before
 * the snapshot is taken.
 */
#include "plugin/common/UiText.h"
#include "plugin/editor/ThemedNoticeDialog.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
juce::TextButton* okButtonOf (ThemedNoticeDialog& notice)
{
    for (auto* child : notice.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            return button;
    return nullptr;
}

bool isAccent (juce::Colour c)
{
    // White fails on green: 255 is 97 away from 0x9E, far beyond the 24 allowed.
    return c.getRed() > 0xF0 && std::abs (c.getGreen() - 0x9E) < 24 && std::abs (c.getBlue() - 0xC4) < 24;
}

int pixelsDarkerThan (const juce::Image& image, juce::Rectangle<int> area, float brightness)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() < brightness ? 1 : 0;
    return count;
}
} // namespace

TEST (ThemedNoticeDialog, EscapeClosesAndIsConsumedOtherKeysArePassedOn)
{
    ThemedNoticeDialog notice ("Title", "Message");
    EXPECT_TRUE (notice.getWantsKeyboardFocus());
    int closes = 0;
    notice.onClose = [&] { ++closes; };

    // Return and space are among them: neither closes the notice through this handler.
    const juce::KeyPress passedOn[] = { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey),
                                        juce::KeyPress (juce::KeyPress::F1Key), juce::KeyPress (juce::KeyPress::spaceKey) };
    for (const auto& key : passedOn)
        EXPECT_FALSE (notice.keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (closes, 0);

    EXPECT_TRUE (notice.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closes, 1);
}

TEST (ThemedNoticeDialog, OkButtonClosesFromTheBottomRightCorner)
{
    ThemedNoticeDialog notice ("Title", "Message");
    auto* ok = okButtonOf (notice);
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getButtonText(), UiText::str (UiText::noticeOk));

    notice.setSize (440, 236);
    // With a margin of 20, x is 440 - 20 - 96 = 324 and y is 236 - 20 - 32 = 184.
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (324, 184, 96, 32));
    notice.setSize (100, 50); // smaller than the button: it keeps to what is left inside the margin
    // 100 less 20 on each side leaves a width of 60, and 50 less 40 a height of 10.
    EXPECT_EQ (ok->getBounds(), juce::Rectangle<int> (20, 20, 60, 10));

    int closes = 0;
    notice.onClose = [&] { ++closes; };
    ok->triggerClick();
    // The click is only queued above, so the count rises while messages are pumped.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return closes == 1; }));
}

TEST (ThemedNoticeDialog, PaintsDarkTextAndThePinkInformationSign)
{
    ThemedNoticeDialog notice ("Plug-ins are missing", "Three plug-ins were not found.\nThey keep their places.");
    notice.setSize (440, 236);
    const auto image = notice.createComponentSnapshot (notice.getLocalBounds());

    EXPECT_GT (pixelsDarkerThan (image, { 62, 0, 356, 50 }, 0.35f), 20) << "title";
    EXPECT_GT (pixelsDarkerThan (image, { 22, 58, 396, 122 }, 0.5f), 20) << "message";
    // The limit of 0.9 catches even faint traces of text in this strip.
    EXPECT_EQ (pixelsDarkerThan (image, { 22, 90, 396, 30 }, 0.9f), 0) << "top-aligned: nothing below the two lines";

    // The 28 px circle at (23, 21), its dot and its stem on the centre line x = 37.
    for (const auto& p : { juce::Point<int> (23, 35), juce::Point<int> (50, 35), juce::Point<int> (37, 21),
                           juce::Point<int> (37, 28), juce::Point<int> (37, 38) })
        EXPECT_TRUE (isAccent (image.getPixelAt (p.x, p.y))) << p.toString() << " " << image.getPixelAt (p.x, p.y).toString();
    // Points inside the ring but off the sign: (37, 31) lies in the gap between the dot at 28 and
    // the stem at 38.
    for (const auto& p : { juce::Point<int> (30, 35), juce::Point<int> (37, 31), juce::Point<int> (44, 40) })
        EXPECT_FALSE (isAccent (image.getPixelAt (p.x, p.y))) << p.toString();
}
