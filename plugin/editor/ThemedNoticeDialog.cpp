/*
 * Draws a notice panel with fixed margins and turns both the button and Escape into one call of
 * onClose through close(). The notice does not hide or delete itself, so whoever sets onClose
 * decides what happens next. Text, sign and button are placed from the current size, with widths
 * and heights held at zero or above.
 */
#include "ThemedNoticeDialog.h"

#include "plugin/common/UiText.h"

namespace
{
const juce::Colour accentColour { 0xFFFF9EC4 };

float atLeastZero (float value) { return juce::jmax (0.0f, value); }
} // namespace

ThemedNoticeDialog::ThemedNoticeDialog (const juce::String& t, const juce::String& m) : title (t), message (m)
{
    // Escape reaches the notice only while it holds the focus.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (okButton);
    okButton.setButtonText (UiText::str (UiText::noticeOk));
    okButton.addListener (this);
}

ThemedNoticeDialog::~ThemedNoticeDialog() = default;

void ThemedNoticeDialog::setButtonLookAndFeel (juce::LookAndFeel* buttonLookAndFeel)
{
    // The look is not owned: it must outlive the button or be replaced with nullptr first.
    okButton.setLookAndFeel (buttonLookAndFeel);
}

void ThemedNoticeDialog::close()
{
    if (onClose)
        onClose();
}

void ThemedNoticeDialog::buttonClicked (juce::Button*)
{
    close();
}

bool ThemedNoticeDialog::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;
    close();
    // No member is touched after close(), since onClose may lead to the notice's removal.
    return true;
}

void ThemedNoticeDialog::resized()
{
    // In a 400 by 200 notice the button lands at x 284, y 148.
    okButton.setBounds (getLocalBounds().reduced (20).removeFromBottom (32).removeFromRight (96));
}

//============================================================================== drawing
void ThemedNoticeDialog::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white, 0.0f, juce::Colour (0xFFFFE9F2), area.getHeight()));
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (accentColour);
    g.drawRoundedRectangle (area.reduced (0.5f), 12.0f, 1.5f);
    paintInfoSign (g);

    const auto w = getWidth(), h = getHeight();
    // Dark ink: the panel behind the text is near-white.
    g.setColour (juce::Colour (0xFF453640));
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (title, 62, 0, juce::jmax (0, w - 84), juce::jmin (h, 50), juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xFF6E5C68));
    g.setFont (juce::Font (13.0f));
    // The 114 is 58 above the text and 56 below it: the 20 margin, the 32 button and a gap of 4.
    g.drawFittedText (message, 22, 58, juce::jmax (0, w - 44), juce::jmax (0, h - 114), juce::Justification::topLeft, 8, 0.9f);
}

void ThemedNoticeDialog::paintInfoSign (juce::Graphics& g) const
{
    const auto t = juce::jmin (atLeastZero ((float) getWidth() - 44), 30.0f);
    const auto circleHeight = juce::jmin (atLeastZero ((float) getHeight() - 40), 30.0f) - 2;
    const auto cx = 22 + t / 2;

    g.setColour (accentColour);
    g.drawEllipse (23, 21, atLeastZero (t - 2), atLeastZero (circleHeight), 2.0f);
    g.fillEllipse (cx - 2, 26, 4, 4);
    g.fillRoundedRectangle (cx - 1.5f, 33, 3, 11, 1.5f);
}
