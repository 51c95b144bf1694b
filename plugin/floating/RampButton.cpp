/*
 * Handles the mouse for a ramp button and provides the drawing code its window uses. The mouse
 * handlers let juce::Button update its over and down state first and then invalidate the button's
 * area in the parent, because paintButton() is empty and the parent has to redraw it. paintRamp()
 * is static and gets all it shows from its arguments and the current theme, so it can draw a
 * button without touching the component.
 */
#include "RampButton.h"

#include "RecorderDisplaySettings.h"

RampButton::RampButton() : juce::Button ("ramp")
{
    // Clicking a ramp leaves the keyboard focus where it was.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::String RampButton::key() const
{
    // Instance first, then slot: instance 5012 with slot 7 gives "5012:7". Names, hidden flags and
    // bindings are looked up by this text.
    return juce::String (instUid) + ":" + juce::String (slotUid);
}

void RampButton::repaintInParent()
{
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());
}

void RampButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    repaintInParent();
}

void RampButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    repaintInParent();
}

void RampButton::mouseDown (const juce::MouseEvent& e)
{
    // Returns before juce::Button sees the press, so the button never goes down and a right click
    // cannot also switch the ramp.
    if (e.mods.isRightButtonDown())
    {
        if (onRename)
            onRename();
        repaintInParent();
        return;
    }
    juce::Button::mouseDown (e);
    repaintInParent();
}

void RampButton::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    repaintInParent();
}

float RampButton::fittedFontHeight (const juce::String& text, float start, float width)
{
    float height = start;
    // Shrinks in steps of 1 and stops at 9 even if the text is still too wide; drawText() then
    // shortens it with an ellipsis.
    while (height > 9.0f && juce::Font (height, juce::Font::bold).getStringWidthFloat (text) > width)
        height -= 1.0f;
    return height;
}

void RampButton::paintRamp (juce::Graphics& g, juce::Rectangle<int> bounds, float level, const juce::String& name, int index,
                            int rampNumber, bool over, bool down)
{
    auto& settings = RecorderDisplaySettings::get();
    const auto& theme = settings.currentTheme();
    const float bgAlpha = settings.getBgAlpha(), textAlpha = settings.getTextAlpha();
    const float c = juce::jlimit (0.0f, 1.0f, level);
    const auto base = juce::Colour (theme.c10).interpolatedWith (juce::Colour (theme.c11), c);
    // Half a pixel in on each side, so the 1 px outline stays within bounds: 60 px at x = 10 gives
    // 10.5 to 69.5, and the stroke covers 10 to 70. Repaints cover just the button's bounds.
    const auto r = bounds.toFloat().translated (0.5f, 0.5f).withSize (bounds.getWidth() - 1.0f, bounds.getHeight() - 1.0f);

    g.setGradientFill (juce::ColourGradient::vertical (base.interpolatedWith (juce::Colours::white, 0.1f).withMultipliedAlpha (bgAlpha), r.getY(),
                                                      base.interpolatedWith (juce::Colours::black, 0.18f).withMultipliedAlpha (bgAlpha), r.getBottom()));
    g.fillRoundedRectangle (r, 10.0f);
    settings.drawThemePattern (g, r, 10.0f);
    g.setColour (base.brighter (0.45f).withMultipliedAlpha (bgAlpha));
    g.drawRoundedRectangle (r, 10.0f, 1.0f);
    // An inner glow that strengthens with the level and is skipped near zero.
    if (c > 0.01f)
    {
        g.setColour (juce::Colour (theme.c11).withAlpha (c * 0.3f * bgAlpha));
        g.drawRoundedRectangle (r.reduced (3.0f), 7.0f, 2.0f);
    }
    if (over || down)
    {
        g.setColour (juce::Colours::white.withAlpha ((down ? 0.16f : 0.08f) * bgAlpha));
        g.fillRoundedRectangle (r, 10.0f);
    }

    // Without a name the button shows its ramp's number.
    const auto text = name.isNotEmpty() ? name : juce::String (index + 1);
    g.setFont (juce::Font (fittedFontHeight (text, name.isNotEmpty() ? 17.0f : 18.0f, (float) bounds.getWidth() - 8.0f), juce::Font::bold));
    g.setColour (juce::Colours::black.withAlpha (0.15f * textAlpha));
    // Eight faint black copies around the text form an outline that keeps it readable on light and
    // dark themes.
    static const int offsets[][2] = { { 1, 1 }, { 1, 0 }, { 0, 1 }, { -1, 1 }, { 1, -1 }, { 0, -1 }, { -1, 0 }, { -1, -1 } };
    for (const auto& o : offsets)
        g.drawText (text, bounds.translated (o[0], o[1]), juce::Justification::centred, true);
    const auto ink = juce::Colour (theme.c14).interpolatedWith (juce::Colour (theme.c15), c);
    g.setColour (ink.withMultipliedAlpha (textAlpha));
    g.drawText (text, bounds, juce::Justification::centred, true);

    if (rampNumber > 0)
    {
        // As in the rack: the host's "渐变 N", small, in the top right corner.
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.setColour (ink.withMultipliedAlpha (0.7f * textAlpha));
        g.drawText (juce::String (rampNumber), bounds.reduced (7, 3).removeFromTop (12), juce::Justification::topRight, false);
    }
}
