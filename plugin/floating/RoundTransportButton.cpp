/*
 * Paints a round button in layers: a gradient disc, a ring, an inner glow when toggled on, and the
 * symbol of its kind. Disc, ring and glow fade with the background opacity, the symbol with the
 * text opacity. Both are read from the display settings at each paint.
 */
#include "RoundTransportButton.h"

#include "RecorderDisplaySettings.h"

RoundTransportButton::RoundTransportButton (Kind k) : juce::Button ("transport"), kind (k)
{
    // A click does not flip the toggle state, so the lit look changes only when other code sets
    // it.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::Colour RoundTransportButton::colourOf (Kind kind)
{
    // Indexed by Kind, so the order has to follow the enum.
    static const juce::uint32 colours[] = { 0xffff4d4d, 0xff34d17b, 0xffffd23e, 0xff3ea6ff };
    return juce::Colour (colours[juce::jlimit (0, 3, (int) kind)]);
}

void RoundTransportButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& settings = RecorderDisplaySettings::get();
    const float bgAlpha = settings.getBgAlpha(), textAlpha = settings.getTextAlpha();
    const auto colour = colourOf (kind);
    const bool on = getToggleState();
    const auto r = getLocalBounds().toFloat().reduced (1.0f);

    auto top = on ? colour.withAlpha (0.4f) : juce::Colour (0xff2c2c2f);
    auto bottom = on ? colour.withAlpha (0.22f) : juce::Colour (0xff232326);
    if (highlighted)
        top = top.brighter (0.12f), bottom = bottom.brighter (0.12f);
    // Adds to the highlight above, so a button that is both hovered and pressed is brightened
    // twice.
    if (down)
        top = top.brighter (0.2f), bottom = bottom.brighter (0.2f);
    g.setGradientFill (juce::ColourGradient::vertical (top.withMultipliedAlpha (bgAlpha), r.getY(),
                                                      bottom.withMultipliedAlpha (bgAlpha), r.getBottom()));
    g.fillEllipse (r);

    const auto ring = on ? colour : juce::Colour (settings.currentTheme().c2);
    g.setColour (ring.withAlpha (0.8f * bgAlpha));
    g.drawEllipse (r, 1.0f);
    if (on)
    {
        g.setColour (colour.withAlpha (0.35f * bgAlpha));
        g.drawEllipse (r.reduced (2.5f), 2.0f);
    }

    // The two factors multiply: a disabled symbol at text opacity 0.8 is drawn at 0.35 * 0.8 =
    // 0.28.
    g.setColour ((isEnabled() ? colour : colour.withAlpha (0.35f)).withMultipliedAlpha (textAlpha));
    // The unit for all symbols: a width of 52 gives 50 * 0.22 = 11, so the play triangle is 22
    // high.
    const float s = (getWidth() - 2.0f) * 0.22f;
    const float cx = r.getCentreX(), cy = r.getCentreY();
    switch (kind)
    {
        case record: g.fillEllipse (cx - 0.7f * s, cy - 0.7f * s, 1.4f * s, 1.4f * s); break;
        case play:
        {
            juce::Path triangle;
            triangle.addTriangle (cx - 0.7f * s, cy - s, cx - 0.7f * s, cy + s, cx + s, cy);
            g.fillPath (triangle);
            break;
        }
        case pause:
            g.fillRect (cx - 0.8f * s, cy - s, 0.55f * s, 2.0f * s);
            g.fillRect (cx + 0.25f * s, cy - s, 0.55f * s, 2.0f * s);
            break;
        case stop: g.fillRoundedRectangle (cx - 0.8f * s, cy - 0.8f * s, 1.6f * s, 1.6f * s, 2.0f); break;
    }
}
