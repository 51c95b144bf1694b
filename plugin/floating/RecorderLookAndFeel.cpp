/*
 * Draws buttons, combo boxes, sliders and popup menus in the current theme's colours. The drawing
 * code asks RecorderDisplaySettings for the theme each time, so a newly applied one shows at the
 * next repaint. Two shared instances differ only in useOpacity: the window's scales the alphas of
 * buttons, combo boxes and sliders by the background and text factors, the popup's uses 1. Menu
 * painting applies no factor in either.
 */
#include "RecorderLookAndFeel.h"

#include "RecorderDisplaySettings.h"

namespace
{
juce::Colour themeColour (juce::uint32 argb) { return juce::Colour (argb); }
const ThemeRow& theme() { return RecorderDisplaySettings::get().currentTheme(); }

// Scales the alpha the colour already has, so a translucent theme colour stays in proportion;
// withAlpha, used for the outlines below, replaces it.
juce::Colour withAlphaTimes (juce::Colour c, float factor) { return c.withMultipliedAlpha (factor); }
} // namespace

// Builds the outline clockwise from the top and takes its radii from the area's width alone: 20
// wide gives outer 10, inner 7.2 and a hole 7 across.
juce::Path RecorderLookAndFeel::gearShape (juce::Rectangle<float> area)
{
    juce::Path gear;
    const auto c = area.getCentre();
    const float outer = area.getWidth() / 2.0f, inner = outer * 0.72f;
    constexpr int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i)
    {
        // Each tooth: two points on the outer circle, two on the inner one.
        const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) (teeth * 4);
        // The 32 points are 11.25 degrees apart. In each group of four, points 1 and 2 lie on the
        // outer circle, 0 and 3 on the inner one, so a tooth has sloping sides and a flat top.
        const float r = (i % 4 == 1 || i % 4 == 2) ? outer : inner;
        const auto p = c + juce::Point<float> (std::sin (angle), -std::cos (angle)) * r;
        if (i == 0)
            gear.startNewSubPath (p);
        else
            gear.lineTo (p);
    }
    gear.closeSubPath();
    gear.addEllipse (area.withSizeKeepingCentre (outer * 0.7f, outer * 0.7f));
    // Even-odd filling makes the centre ellipse a hole; with non-zero winding that would depend on
    // the direction of the two outlines.
    gear.setUsingNonZeroWinding (false);
    return gear;
}

RecorderLookAndFeel::RecorderLookAndFeel (bool opacity) : useOpacity (opacity)
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff1c1c1e));
}

RecorderLookAndFeel& RecorderLookAndFeel::forWindow()
{
    static RecorderLookAndFeel instance (true);
    return instance;
}

RecorderLookAndFeel& RecorderLookAndFeel::forPopup()
{
    static RecorderLookAndFeel instance (false);
    return instance;
}

float RecorderLookAndFeel::backgroundAlpha() const { return useOpacity ? RecorderDisplaySettings::get().getBgAlpha() : 1.0f; }
float RecorderLookAndFeel::textAlpha() const { return useOpacity ? RecorderDisplaySettings::get().getTextAlpha() : 1.0f; }

void RecorderLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const float a = backgroundAlpha();
    const auto r = button.getLocalBounds().toFloat().translated (0.5f, 0.5f).withSizeKeepingCentre (button.getWidth() - 1.0f, button.getHeight() - 1.0f);
    const auto c3 = themeColour (theme().c3);
    auto top = c3.brighter (0.1f), bottom = c3.darker (0.15f);
    // Hover and press add up: a button in both states is brightened twice, at both ends so that
    // the gradient keeps its direction.
    if (highlighted)
        top = top.brighter (0.1f), bottom = bottom.brighter (0.1f);
    if (down)
        top = top.brighter (0.16f), bottom = bottom.brighter (0.16f);
    g.setGradientFill (juce::ColourGradient::vertical (withAlphaTimes (top, a), r.getY(), withAlphaTimes (bottom, a), r.getBottom()));
    g.fillRoundedRectangle (r, 8.0f);
    // The outline's alpha is set outright, 0.8 at full opacity and 0.4 at a factor of 0.5,
    // whatever alpha the theme colour carries.
    g.setColour (themeColour (theme().c2).withAlpha (0.8f * a));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f * a));
    g.drawLine (r.getX() + 7.0f, r.getY() + 1.0f, r.getRight() - 7.0f, r.getY() + 1.0f, 1.0f);
}

void RecorderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (12.0f);
    g.setColour (themeColour (button.isEnabled() ? theme().c6 : theme().c5).withMultipliedAlpha (textAlpha()));
    // The Chinese face has no gear sign and the framework draws one face per text: the gear is
    // drawn as a shape instead.
    if (button.getButtonText() == juce::String (juce::CharPointer_UTF8 ("\xe2\x9a\x99")))
    {
        // Sized from the shorter side so that the gear fits and stays round: a 40 by 28 button
        // gives 28 * 0.55 = 15.4.
        const float size = (float) juce::jmin (button.getWidth(), button.getHeight()) * 0.55f;
        g.fillPath (gearShape (button.getLocalBounds().toFloat().withSizeKeepingCentre (size, size)));
        return;
    }
    // One line at a minimum horizontal scale of 1, so a long caption is shortened, not squeezed.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

void RecorderLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox&)
{
    const float a = backgroundAlpha();
    const auto r = juce::Rectangle<float> (0.5f, 0.5f, width - 1.0f, height - 1.0f);
    const auto c3 = themeColour (theme().c3);
    g.setGradientFill (juce::ColourGradient::vertical (withAlphaTimes (c3.brighter (0.08f), a), r.getY(),
                                                      withAlphaTimes (c3.darker (0.15f), a), r.getBottom()));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (themeColour (theme().c2).withAlpha (0.8f * a));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f * a));
    g.drawLine (7.5f, 1.5f, width - 7.0f, 1.5f, 1.0f);

    juce::Path arrow;
    const float h2 = height / 2.0f;
    // Points down and ends 8 pixels from the right edge; positionComboBoxText keeps the label
    // clear of it, so the two change together.
    arrow.addTriangle (width - 16.0f, h2 - 3.0f, width - 8.0f, h2 - 3.0f, width - 12.0f, h2 + 3.0f);
    g.setColour (themeColour (theme().c5).withMultipliedAlpha (textAlpha()));
    g.fillPath (arrow);
}

juce::Font RecorderLookAndFeel::getComboBoxFont (juce::ComboBox&) { return juce::Font (12.0f); }

void RecorderLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a box 100 wide the label runs from 10 to 76 and the arrow starts at 84. jmax keeps the
    // width from going negative in a box narrower than 34.
    label.setBounds (10, 1, juce::jmax (0, box.getWidth() - 34), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void RecorderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                            juce::Slider::SliderStyle, juce::Slider&)
{
    const float a = backgroundAlpha();
    // sliderPos is used as an x coordinate and the style is not consulted, so the drawing suits
    // horizontal sliders.
    const float cy = y + height / 2.0f;
    const auto c4 = themeColour (theme().c4);
    const juce::Rectangle<float> track ((float) x, cy - 2.5f, (float) width, 5.0f);
    g.setColour (juce::Colour (0xff161618).withMultipliedAlpha (a));
    g.fillRoundedRectangle (track, 2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.4f * a));
    g.drawRoundedRectangle (track, 2.5f, 1.0f);

    // The limit keeps the fill inside the track: with a track from 5 to 105, a position of 110
    // fills up to 105.
    const auto filled = track.withRight (juce::jlimit (track.getX(), track.getRight(), sliderPos));
    g.setGradientFill (juce::ColourGradient::vertical (withAlphaTimes (c4.brighter (0.2f), a), filled.getY(),
                                                      withAlphaTimes (c4.darker (0.25f), a), filled.getBottom()));
    g.fillRoundedRectangle (filled, 2.5f);

    // The radial gradient's radius equals the ellipse's 10 pixels, so the glow has faded out at
    // its edge and shows no rim.
    g.setGradientFill (juce::ColourGradient (c4.withAlpha (0.3f * a), sliderPos, cy, c4.withAlpha (0.0f), sliderPos + 10.0f, cy, true));
    g.fillEllipse (sliderPos - 10.0f, cy - 10.0f, 20.0f, 20.0f);
    // The light centre sits up and left of the knob's middle. The knob comes last so that it
    // covers the glow and the end of the fill.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withMultipliedAlpha (a), sliderPos - 2.0f, cy - 3.0f,
                                             withAlphaTimes (c4, a), sliderPos + 5.0f, cy + 4.0f, true));
    g.fillEllipse (sliderPos - 5.5f, cy - 5.5f, 11.0f, 11.0f);
}

void RecorderLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto r = juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height);
    g.setGradientFill (juce::ColourGradient::vertical (themeColour (theme().c0), 0.0f, themeColour (theme().c1), (float) height));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (themeColour (theme().c2));
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}

void RecorderLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool, bool isHighlighted,
                                             bool isTicked, bool, const juce::String& text, const juce::String&, const juce::Drawable*,
                                             const juce::Colour*)
{
    const auto r = area.toFloat();
    if (isSeparator)
    {
        g.setColour (themeColour (theme().c2));
        g.drawLine (r.getX() + 8.0f, r.getCentreY(), r.getRight() - 8.0f, r.getCentreY(), 1.0f);
        return;
    }
    if (isHighlighted)
    {
        const auto c3 = themeColour (theme().c3);
        const auto bar = juce::Rectangle<float> (r.getX() + 2.0f, r.getY() + 1.0f, r.getWidth() - 4.0f, r.getHeight() - 2.0f);
        g.setGradientFill (juce::ColourGradient::vertical (c3.brighter (0.18f), bar.getY(), c3.brighter (0.06f), bar.getBottom()));
        g.fillRoundedRectangle (bar, 6.0f);
        g.setColour (themeColour (theme().c4));
        g.fillRoundedRectangle (bar.withWidth (3.0f), 1.5f);
    }
    if (isTicked)
    {
        juce::Path tick;
        const float cy = r.getCentreY();
        tick.startNewSubPath (r.getX() + 10.0f, cy);
        tick.lineTo (r.getX() + 13.0f, cy + 3.0f);
        tick.lineTo (r.getX() + 19.0f, cy - 4.0f);
        g.setColour (themeColour (theme().c4));
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }
    g.setColour (themeColour (theme().c6));
    g.setFont (getPopupMenuFont());
    // Text starts at 26 whether or not the item is ticked, so captions line up and clear the tick,
    // which ends at 19. The 34 is that 26 plus 8 on the right: an item 200 wide has text from 26
    // to 192.
    g.drawFittedText (text, juce::Rectangle<int> (area.getX() + 26, area.getY(), juce::jmax (0, area.getWidth() - 34), area.getHeight()),
                      juce::Justification::centredLeft, 1, 1.0f);
}

juce::Font RecorderLookAndFeel::getPopupMenuFont() { return juce::Font (13.0f); }

void RecorderLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    g.fillAll (themeColour (theme().c3));
    const float w2 = width / 2.0f, h2 = height / 2.0f;
    juce::Path arrow;
    // As y grows downwards, the up arrow has its base 2 below the middle and its tip 3 above; the
    // other is its mirror image.
    if (isScrollUpArrow)
        arrow.addTriangle (w2 - 5.0f, h2 + 2.0f, w2 + 5.0f, h2 + 2.0f, w2, h2 - 3.0f);
    else
        arrow.addTriangle (w2 - 5.0f, h2 - 2.0f, w2 + 5.0f, h2 - 2.0f, w2, h2 + 3.0f);
    g.setColour (themeColour (theme().c5));
    g.fillPath (arrow);
}
