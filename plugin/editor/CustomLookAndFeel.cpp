/*
 * Draws an editor's controls (buttons, text fields, combo boxes, pop-up menus, sliders, knobs and
 * scroll bars) in a shared pastel palette, on top of JUCE's V4 look. The constructor fills JUCE's
 * colour table and starts a 60 Hz timer; each tick moves one shared phase and asks for a repaint
 * of those registered components whose picture currently depends on it. The drawing methods then
 * read that phase to place a shimmer or set a glow's strength, and change no state themselves.
 * Small helpers at the top supply the geometry, so that a fill, its shadow and its outline agree.
 */
#include "CustomLookAndFeel.h"

#include <cmath>

using juce::Colour;
using juce::Rectangle;

namespace
{
// Shared by the text field and combo box painters, so background and outline land on the same
// rectangle. The 4 px margin plus 2 px more at the bottom leave room for the drop shadow: a 100 x
// 30 component gives a 92 x 20 field at (4, 4). Tiny components end at zero size, never negative.
Rectangle<float> insetField (int width, int height)
{
    return { 4.0f, 4.0f, (float) juce::jmax (width - 8, 0), (float) juce::jmax (juce::jmax (height - 8, 0) - 2, 0) };
}

// The corner scales with the height until the field is 20 px high, where 0.35 * 20 reaches the 7
// px cap; a 16 px field gets 5.6.
float fieldCorner (Rectangle<float> r) { return juce::jmin (7.0f, r.getHeight() * 0.35f); }

juce::Path roundedPath (Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

// A stroke is centred on its path, so the path moves in by half a pixel for a 1 px line to stay
// inside the rectangle and cover whole pixels. The field at (4, 4) sized 92 x 20 becomes (4.5,
// 4.5) sized 91 x 19.
Rectangle<float> outlineOf (Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) };
}

void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Angles are in radians, clockwise from 12 o'clock, as JUCE passes them to the rotary slider
// painter. The thickness is split evenly on both sides of the radius.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to, float thickness,
                juce::PathStrokeType::EndCapStyle ends)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends));
}

// Searches the whole chain of parents, so an editor nested in a combo box's label is still
// recognised as belonging to the box.
bool insideAlertWindow (juce::Component& c) { return c.findParentComponentOfClass<juce::AlertWindow>() != nullptr; }
bool insideComboBox (juce::Component& c) { return c.findParentComponentOfClass<juce::ComboBox>() != nullptr; }
} // namespace

// The painters below look several of these up with findColour, so a component that sets its own
// colour for an id overrides the palette there. Colours written directly in a painter cannot be
// overridden that way.
CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, Colour (pink));
    setColour (juce::Slider::rotarySliderFillColourId, Colour (pink));
    setColour (juce::TextButton::buttonColourId, Colour (0xFFF1E1EA));
    setColour (juce::TextButton::buttonOnColourId, Colour (pink));
    setColour (juce::TextButton::textColourOffId, Colour (0xFF33465E));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::TextEditor::backgroundColourId, Colour (0xFFFCF3F7));
    setColour (juce::TextEditor::outlineColourId, Colour (lineColour));
    setColour (juce::TextEditor::focusedOutlineColourId, Colour (pink));
    setColour (juce::TextEditor::textColourId, Colour (0xFF453640));
    setColour (juce::ComboBox::backgroundColourId, Colour (0xFFFCF3F7));
    setColour (juce::ComboBox::outlineColourId, Colour (lineColour));
    setColour (juce::ComboBox::textColourId, Colour (0xFF453640));
    setColour (juce::ComboBox::arrowColourId, Colour (pink));
    // Transparent, so that JUCE does not treat the menu window as opaque and the corners outside
    // the rounded shape in drawPopupMenuBackground can show what lies behind.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::PopupMenu::textColourId, Colour (0xFF453640));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (pink));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::PopupMenu::headerTextColourId, Colour (0xFF7E6C78));
    // At 60 ticks of 0.016 rad the phase gains 0.96 rad a second, so a full turn takes about 6.5
    // seconds.
    startTimerHz (60);
}

CustomLookAndFeel::~CustomLookAndFeel()
{
    // The timer stops first, so no tick can walk the component list during teardown. The label is
    // held by a weak reference, and clearing it deletes nothing.
    stopTimer();
    animatedComponents.clear();
    filterLabel = nullptr;
    isPickerComponent = nullptr;
    onFilterTextChanged = nullptr;
    onDismiss = nullptr;
}

// The list holds plain pointers and owns nothing: a component must be unregistered before it is
// deleted, or the next tick would touch freed memory. Registering twice keeps one entry, so a
// single unregister is enough.
void CustomLookAndFeel::registerAnimated (juce::Component* c)
{
    if (c != nullptr)
        animatedComponents.addIfNotAlreadyThere (c);
}

void CustomLookAndFeel::unregisterAnimated (juce::Component* c) { animatedComponents.removeFirstMatchingValue (c); }

// Must stay in step with the painters: a control whose drawing reads the phase but which returns
// false here would freeze between other repaints.
bool CustomLookAndFeel::isAnimating (juce::Component& c)
{
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        return button->isOver() || button->isDown();
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
        return box->isPopupActive() || box->hasKeyboardFocus (true) || box->isMouseOver (true);
    // The 3 px limit mirrors drawLinearSlider, which starts the fill 1 px in, ends it 1 px short
    // and skips it unless it is longer than 1 px. The range test comes first because an empty
    // range has no meaningful proportion. Vertical and rotary sliders give false, as their drawing
    // does not use the phase.
    if (auto* slider = dynamic_cast<juce::Slider*> (&c))
        return slider->isHorizontal() && slider->getMaximum() > slider->getMinimum()
               && slider->valueToProportionOfLength (slider->getValue()) * slider->getWidth() > 3.0;
    // Other component types are assumed to depend on the phase and are repainted on each tick.
    return true;
}

// Maps the sine from -1..1 to 0..1 and then to an opacity of 0 to 0.08, about 20 steps out of 255.
// Used both for painting and for deciding whether a repaint is worthwhile, so the two cannot drift
// apart.
float CustomLookAndFeel::sliderPulseAlpha() const { return (std::sin (3.0f * phase) * 0.5f + 0.5f) * 0.08f; }

void CustomLookAndFeel::advancePhase()
{
    // One subtraction is enough, since a step is far smaller than a turn. The wrap causes no
    // visible jump because the phase is used only inside sines of 2 or 3 times its value, which
    // repeat after a full turn.
    phase += phaseStep;
    if (phase > fullTurn)
        phase -= fullTurn;
    // The sliders' pulse is a faint white veil: most ticks leave its 8-bit value unchanged.
    const int pulseLevel = juce::roundToInt (sliderPulseAlpha() * 255.0f);
    // The stored level starts at -1, which no real level equals, so the first tick counts as a
    // change.
    const bool pulseMoved = pulseLevel != lastPulseLevel;
    lastPulseLevel = pulseLevel;
    // Only what the phase moves is drawn again: an idle editor would otherwise redraw every
    // control 60 times a second for nothing.
    for (auto* c : animatedComponents)
    {
        if (c == nullptr || ! isAnimating (*c))
            continue;
        // A slider's pulse lives on its track: the band around it is all that changes.
        if (dynamic_cast<juce::Slider*> (c) != nullptr)
        {
            // 12 px is the height of the widest halo in drawLinearSlider: a 4 px fill grown by 4
            // px above and below.
            if (pulseMoved)
                c->repaint (c->getLocalBounds().withSizeKeepingCentre (c->getWidth(), 12));
        }
        else
            c->repaint();
    }
}

//============================================================================== buttons
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const Colour& background,
                                              bool highlighted, bool down)
{
    // The corner is half the height, which makes a pill: an 80 x 24 button gives a 79 x 23 shape
    // with a corner of 11.5.
    auto b = button.getLocalBounds().toFloat();
    auto r = outlineOf (b);
    const float c = r.getHeight() * 0.5f;
    const auto shape = roundedPath (r, c);

    // A layer costs an image per paint: only a disabled button needs one.
    const bool faded = ! button.isEnabled();
    // The layer fades the finished button as one picture; fading each colour instead would let
    // overlapping parts show through one another. It must be closed at the end of the method, so
    // no early return may be added in between.
    if (faded)
        g.beginTransparencyLayer (0.45f);

    // The framework's off colour is ignored: every switched-off button sits on the same blush.
    auto base = button.getToggleState() ? background : Colour (0xFFF7E9F0);
    if (down)
        base = base.darker (0.25f);
    else
    {
        if (highlighted)
            base = base.brighter (0.1f);
        // Drawn before the body, which then covers its inner part. A pressed button casts none, so
        // it appears to sink.
        juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 3, { 0, 2 }).drawForPath (g, shape);
    }

    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.14f), r.getY(), base.darker (0.18f), r.getBottom()));
    g.fillRoundedRectangle (r, c);

    g.setColour (juce::Colours::white.withAlpha (down ? 0.03f : 0.07f));
    // The highlight spans just the straight part of the top edge, from x = 12 to 68 on the 80 x 24
    // button, so it does not stick out over the round ends.
    g.drawLine (r.getX() + c, r.getY() + 1.0f, r.getRight() - c, r.getY() + 1.0f, 1.0f);

    if (highlighted || down)
    {
        // The clip keeps the rectangular shimmer inside the pill. The scope restores the graphics
        // state before the border is drawn.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (shape);
        // The band's centre swings between the left and right edges, with two full swings per turn
        // of the phase. The gradient is as wide as the button and transparent at both ends, so it
        // has no hard edge.
        const float cx = r.getCentreX() + std::sin (2.0f * phase) * r.getWidth() * 0.5f;
        juce::ColourGradient shimmer (juce::Colours::transparentBlack, cx - r.getWidth() * 0.5f, 0.0f,
                                      juce::Colours::transparentBlack, cx + r.getWidth() * 0.5f, 0.0f, false);
        shimmer.addColour (0.3, Colour (sky).withAlpha (0.12f));
        shimmer.addColour (0.5, Colour (pink).withAlpha (0.22f));
        shimmer.addColour (0.7, Colour (rose).withAlpha (0.12f));
        g.setGradientFill (shimmer);
        g.fillRect (r);
    }

    g.setColour (highlighted ? Colour (pink).withAlpha (0.62f) : juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (outlineOf (r), c, 1.0f);
    if (faded)
        g.endTransparencyLayer();
}

//============================================================================== text fields
void CustomLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Alert windows keep the stock V4 field; drawTextEditorOutline makes the same test, so fill
    // and border come from the same style.
    if (insideAlertWindow (editor))
        return LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
    if (insideComboBox (editor))
        return; // the box paints itself

    auto r = insetField (width, height);
    const float c = fieldCorner (r);
    // The shadow goes first, so the field covers all but its outer rim.
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 5, { 0, 2 }).drawForPath (g, roundedPath (r, c));
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (r, c);
}

void CustomLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (insideAlertWindow (editor))
        return LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
    // A disabled field gets no outline at all, only its background and shadow.
    if (insideComboBox (editor) || ! editor.isEnabled())
        return;

    auto r = insetField (width, height);
    // A read-only field can hold the focus, for copying text, but keeps the normal thin outline
    // because it cannot be typed into.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (outlineOf (r), fieldCorner (r), focused ? 1.6f : 1.0f);
}

//============================================================================== combo boxes
void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    // The button rectangle JUCE passes in is ignored; the arrow is placed from the box's own right
    // edge, and positionComboBoxText leaves space for it.
    auto r = insetField (width, height);
    const float c = fieldCorner (r);
    juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 5, { 0, 2 }).drawForPath (g, roundedPath (r, c));

    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    // The gradient runs over the field's own height; the 4 is the top margin from insetField.
    g.setGradientFill (juce::ColourGradient::vertical (background.brighter (0.06f), 4.0f,
                                                       background.darker (0.25f), r.getHeight() + 4.0f));
    g.fillRoundedRectangle (r, c);

    const bool active = box.isPopupActive() || box.hasKeyboardFocus (true);
    const bool hovered = box.isMouseOver (true);
    if (active || hovered)
    {
        // Keeps the line between the rounded corners. In a 100 x 30 box the corner is 7, so the
        // line runs from x = 11 to 89.
        const float x0 = c + 4.0f, x1 = r.getWidth() + 4.0f - c;
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawLine (x0, 5.0f, x1, 5.0f, 1.0f);
        // The sine term moves between 0.4 and 1, giving an opacity of 0.12 to 0.3: the glow
        // breathes but never goes out.
        const float a = (std::sin (2.0f * phase) * 0.3f + 0.7f) * 0.3f;
        juce::ColourGradient glow (Colour (sky).withAlpha (a), x0, 0.0f, Colour (rose).withAlpha (a), x1, 0.0f, false);
        glow.addColour (0.5, Colour (pink).withAlpha (a));
        g.setGradientFill (glow);
        g.drawLine (x0, 5.0f, x1, 5.0f, 1.0f);
    }

    const auto arrow = box.findColour (juce::ComboBox::arrowColourId);
    // An open or focused box takes precedence over a hovered one, which in turn takes precedence
    // over the resting outline.
    g.setColour (active ? arrow.withAlpha (0.7f)
                        : hovered ? Colour (pink).withAlpha (0.55f) : box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (outlineOf (r), c, 1.0f);

    // Places a 24 px zone at the field's right end and centres the arrow vertically in it. In a
    // 100 x 30 box it starts at x = 72 and the chevron spans 75 to 89.
    const float ax = r.getWidth() + 4.0f - 24.0f, ay = r.getHeight() * 0.5f + 4.0f;
    g.setColour (arrow.withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    strokeChevron (g, { ax + 3.0f, ay - 2.5f }, { ax + 10.0f, ay + 3.0f }, { ax + 17.0f, ay - 2.5f });
}

// The combo box takes ownership of the returned label. The callbacks are copied at this point, so
// the editor must set them before the box asks for its label; assigning them later does not reach
// labels already made.
juce::Label* CustomLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    auto* label = new FilterableComboBoxLabel();
    // Typed text takes the box's ink; the framework's default is white, unreadable here.
    label->setColour (juce::Label::textWhenEditingColourId, box.findColour (juce::ComboBox::textColourId));
    // Only a box that is already editable at this moment is remembered, and a later one replaces
    // it. The weak reference turns null by itself when the box deletes the label.
    if (box.isTextEditable())
        filterLabel = label;
    label->onFilterTextChanged = onFilterTextChanged;
    label->onEditorHide = onDismiss;
    label->isPickerComponent = isPickerComponent;
    return label;
}

void CustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Matches the field from insetField in position and height, and ends where the arrow zone
    // begins: 4 + (100 - 32) = 72 in a 100 px box.
    label.setBounds (4, 4, juce::jmax (0, box.getWidth() - 32), juce::jmax (0, box.getHeight() - 10));
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options CustomLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    auto options = LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label);
    // Without an owner the standard options stay as they are.
    return owner != nullptr ? options.withParentComponent (owner) : options;
}

//============================================================================== pop-up menus
void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Half a pixel in on each side, so the 1 px border drawn on the same rectangle is not cut off
    // at the window's edge.
    const Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (r, 8.0f);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (roundedPath (r, 8.0f));
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (0, 0, width, 1);
    }
    g.setColour (Colour (lineColour));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
}

void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const Colour* textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // A separator is a single line at mid-height, so the remaining item arguments do not matter.
    if (isSeparator)
    {
        g.setColour (Colour (lineColour));
        g.fillRect (x + 6, y + h / 2, juce::jmax (w - 12, 0), 1);
        return;
    }

    const Rectangle<int> r (x + 2, y + 1, juce::jmax (w - 4, 0), juce::jmax (h - 2, 0));
    // A disabled item shows no highlight even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (Colour (pink).withAlpha (0.16f));
        g.fillRoundedRectangle (r.toFloat(), 5.0f);
        g.setColour (Colour (pink));
        // A thin accent bar, 3 px short of the highlight at top and bottom: for a 24 px item the
        // highlight is 22 px high and the bar 16.
        g.fillRoundedRectangle ((float) x + 3.0f, (float) y + 4.0f, 2.0f, (float) r.getHeight() - 6.0f, 1.0f);
    }

    // A colour given by the item wins over the default. The result also tints the submenu arrow
    // and the shortcut text, so all of them dim together when the item is inactive.
    auto colour = textColour != nullptr ? *textColour : Colour (0xFF594853);
    colour = colour.withMultipliedAlpha (isActive ? 1.0f : 0.45f);
    auto font = getPopupMenuFont();
    // Shrinks the font for low rows only: a 24 px item allows about 16.9 and keeps 13, while a 15
    // px item allows 10.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // Width of the icon or tick column. It is reserved even with neither present, so the text of
    // ticked and unticked items of equal height lines up: 17 + 2 = 19 px in a 24 px item. With an
    // icon the gap is wider, 17 + 8 + 2 = 27 px.
    const int column = juce::jmin (juce::roundToInt ((float) r.getHeight() / 1.3f), r.getWidth());
    auto textArea = r;
    if (icon != nullptr)
    {
        icon->drawWithin (g, Rectangle<float> ((float) x + 2.0f, (float) y + 1.0f, (float) column, (float) r.getHeight()),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        textArea.removeFromLeft (column + juce::roundToInt ((float) r.getHeight() / 2.6f) + 2);
    }
    else
    {
        textArea.removeFromLeft (column + 2);
        if (isTicked)
        {
            const float k = (float) column, top = (float) y + 1.0f, rh = (float) r.getHeight();
            const float left = (float) x + 2.0f + k / 4.0f;
            g.setColour (Colour (pink));
            // The tick is a three-point stroke: from mid-height down to 78 % of the row, then up
            // to 22 %, half a column wide in all. An item with an icon shows no tick.
            strokeChevron (g, { left, top + rh / 2.0f }, { left + k / 4.0f, top + 0.78f * rh }, { left + k / 2.0f, top + 0.22f * rh });
        }
    }

    g.setColour (colour);
    if (hasSubMenu)
    {
        const float e = 0.6f * font.getHeight();
        const float my = (float) (y + 1 + r.getHeight() / 2);
        const float ex = (float) (textArea.getRight() - juce::roundToInt (e));
        strokeChevron (g, { ex, my - e / 2.0f }, { ex + 0.6f * e, my }, { ex, my + e / 2.0f });
        // Takes the arrow's width, 8 px at font height 13, off the text area, so neither the text
        // nor the shortcut runs beneath it.
        textArea.removeFromRight (juce::roundToInt (e));
    }

    g.setFont (font);
    g.drawFittedText (text, textArea.withTrimmedRight (3), juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Works on a copy at three quarters of the item's height, after any shrinking for a low
        // row, so the two sizes keep their ratio.
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, textArea.withTrimmedRight (3), juce::Justification::centredRight, true);
    }
}

// JUCE also measures menu items with this font, so a change here alters the menu's size as well as
// its text.
juce::Font CustomLookAndFeel::getPopupMenuFont() { return juce::Font (13.0f); }

void CustomLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    const float d = isScrollUpArrow ? 2.5f : -2.5f;
    const float cx = (float) width / 2.0f, cy = (float) height / 2.0f;
    g.setColour (Colour (0xFF8A7683));
    strokeChevron (g, { cx - 6.0f, cy - d }, { cx, cy + d }, { cx + 6.0f, cy - d });
}

//============================================================================== sliders
void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // This painter knows one thumb on a horizontal track; vertical and multi-thumb styles go to
    // the stock drawing.
    if (! slider.isHorizontal() || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal)
        return LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);

    const float fx = (float) x, fw = (float) width;
    // Centres the 6 px groove: in a 24 px high slider it covers y = 9 to 15. The pale inner track
    // leaves a 1 px dark rim around it.
    const float ty = (float) y + (float) (height - 6) / 2.0f;
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (fx, ty, fw, 6.0f, 3.0f);
    g.setColour (Colour (0xFFFCF3F7));
    g.fillRoundedRectangle (fx + 1.0f, ty + 1.0f, juce::jmax (fw - 2.0f, 0.0f), 4.0f, 2.4f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawLine (fx, ty + 1.0f, fx + fw, ty + 1.0f, 1.0f);

    const auto thumb = slider.findColour (juce::Slider::thumbColourId);
    const float c = juce::jlimit (fx, fx + fw, sliderPos);
    // The fill starts 1 px inside the groove and ends 1 px before the clamped position: with x = 0
    // and position 50 it runs from 1 to 49, its end hidden under the thumb. Near the minimum the
    // length stops at zero.
    const float length = juce::jmax (c - fx - 2.0f, 0.0f);
    const float s = fx + 1.0f;
    if (length > 1.0f)
    {
        // Two halos, the wider first: 12 px high, then 8. Their overlap builds up the opacity, so
        // the glow is stronger close to the fill.
        for (int k = 2; k >= 1; --k)
        {
            const float grow = 2.0f * (float) k;
            g.setColour (thumb.withAlpha (0.15f));
            g.fillRoundedRectangle (s - grow, ty + 1.0f - grow, length + 2.0f * grow, 4.0f + 2.0f * grow, grow + 2.4f);
        }
        g.setGradientFill (juce::ColourGradient::horizontal (slider.findColour (juce::Slider::rotarySliderFillColourId), s,
                                                             thumb, s + length));
        g.fillRoundedRectangle (s, ty + 1.0f, length, 4.0f, 2.4f);
        // The white veil has the fill's exact shape; its opacity is the part that changes with the
        // phase.
        g.setColour (juce::Colours::white.withAlpha (sliderPulseAlpha()));
        g.fillRoundedRectangle (s, ty + 1.0f, length, 4.0f, 2.4f);
    }
    // Drawn last, so the thumb lies over the end of the fill and its glow.
    drawSliderThumb (g, sliderPos, (float) y + (float) height / 2.0f, slider);
}

void CustomLookAndFeel::drawSliderThumb (juce::Graphics& g, float x, float centreY, juce::Slider& slider)
{
    const auto thumb = slider.findColour (juce::Slider::thumbColourId);
    const Rectangle<float> circle (x - 9.0f, centreY - 9.0f, 18.0f, 18.0f);
    juce::Path shape;
    shape.addEllipse (circle);
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 5, { 0, 2 }).drawForPath (g, shape);
    // A radial gradient whose bright centre sits up and to the left of the middle, which makes the
    // flat disc look like a lit ball.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.9f), x - 3.6f, centreY - 3.6f,
                                             thumb.darker (0.1f), x + 5.4f, centreY + 5.4f, true));
    g.fillEllipse (circle);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.drawEllipse (circle, 1.0f);
    if (slider.isMouseOver (true))
    {
        g.setColour (thumb.withAlpha (0.65f));
        g.drawEllipse (circle, 1.5f);
    }
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    const float angle = startAngle + position * (endAngle - startAngle);
    // The 4 px margin gives the value arc's glow room. In an 80 x 80 area the radius is 36 and the
    // arc lies at 33.84; its 8 px glow reaches 37.84, past the radius but within the 40 available.
    const float bw = (float) juce::jmax (width - 8, 0), bh = (float) juce::jmax (height - 8, 0);
    const float radius = juce::jmin (bw, bh) / 2.0f;
    const juce::Point<float> centre ((float) x + 4.0f + bw / 2.0f, (float) y + 4.0f + bh / 2.0f);
    // The dashed ring lies between these radii, 28.8 and about 22.5 in the 80 x 80 example, with
    // the cap inside it and the value arc outside.
    const float outer = 0.8f * radius, inner = 0.78f * outer;
    const auto circleOf = [centre] (float r) { return Rectangle<float> (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r); };

    juce::Path face;
    face.addEllipse (circleOf (outer));
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 8, { 0, 3 }).drawForPath (g, face);
    g.setColour (juce::Colours::white);
    g.fillPath (face);

    g.setColour (Colour (0xFFEBD8E2));
    // 36 dashes, one every 10 degrees and each 5 degrees long, close the circle evenly. The stroke
    // runs along the ring's middle at its full width, and flat ends keep the gaps open.
    for (int i = 0; i < 36; ++i)
        strokeArc (g, centre, (inner + outer) / 2.0f, (float) i * 0.1745329f, (float) i * 0.1745329f + 0.08726647f,
                   outer - inner, juce::PathStrokeType::butt);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawEllipse (centre.x - outer + 0.5f, centre.y - outer + 0.5f, 2.0f * outer - 1.0f, 2.0f * outer - 1.0f, 1.0f);

    g.setGradientFill (juce::ColourGradient (Colour (0xFFDCC4D0), centre.x, centre.y - 0.24f * inner,
                                             Colour (0xFFFFF6FA), centre.x, centre.y + inner, true));
    g.fillEllipse (circleOf (inner));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (circleOf (inner), 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.1f));
    strokeArc (g, centre, inner - 1.5f, 1.15f * juce::MathConstants<float>::pi, 1.85f * juce::MathConstants<float>::pi,
               1.5f, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // The faint full-range track comes first, so the value arc covers it up to the current angle.
    strokeArc (g, centre, 0.94f * radius, startAngle, endAngle, 4.0f, juce::PathStrokeType::rounded);

    // Skipped at the minimum, because the small overlap added to each segment would leave a
    // coloured speck there.
    if (position > 0.001f)
        drawKnobValueArc (g, centre, 0.94f * radius, startAngle, angle);
    drawKnobPointer (g, centre, 0.82f * inner, angle);

    if (slider.isMouseOver (true))
    {
        g.setColour (Colour (pink).withAlpha (0.3f));
        g.drawEllipse (circleOf (outer + 2.0f), 2.0f);
        g.setColour (Colour (sky).withAlpha (0.14f));
        g.drawEllipse (circleOf (outer + 4.5f), 2.0f);
    }
}

// JUCE gradients are linear or radial and cannot follow an arc, so the sweep is built from 32
// short strokes of flat colour. It blends sky to pink over the first half and pink to rose over
// the second: segment 8 is halfway to pink, segment 16 is pure pink. The colours stretch over the
// drawn part, whatever the value.
void CustomLookAndFeel::drawKnobValueArc (juce::Graphics& g, juce::Point<float> centre, float radius, float from, float to)
{
    constexpr int segments = 32;
    // The whole faint 8 px glow is laid down before the solid 4 px line, so no glow segment tints
    // the line.
    for (const auto& [thickness, alpha] : { std::pair { 8.0f, 0.18f }, std::pair { 4.0f, 1.0f } })
    {
        for (int j = 0; j < segments; ++j)
        {
            const float v = (float) j / (float) segments;
            const auto colour = v < 0.5f ? Colour (sky).interpolatedWith (Colour (pink), 2.0f * v)
                                         : Colour (pink).interpolatedWith (Colour (rose), 2.0f * (v - 0.5f));
            g.setColour (colour.withMultipliedAlpha (alpha));
            const float a0 = from + v * (to - from);
            // The extra 0.01 rad overlaps the next segment and hides the hairline seams that
            // antialiasing would leave between flat ends.
            const float a1 = from + (float) (j + 1) / (float) segments * (to - from) + 0.01f;
            strokeArc (g, centre, radius, a0, a1, thickness, juce::PathStrokeType::butt);
        }
    }
}

void CustomLookAndFeel::drawKnobPointer (juce::Graphics& g, juce::Point<float> centre, float length, float angle)
{
    juce::Path pointer;
    // Built around the origin, pointing straight up with its base at zero, so the rotation turns
    // it about the knob's centre. The move to the centre must come after the rotation.
    pointer.addRoundedRectangle (-1.75f, -length, 3.5f, length, 1.75f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));

    g.setColour (Colour (pink).withAlpha (0.35f));
    g.fillPath (pointer, juce::AffineTransform::translation (0.0f, 1.0f));
    // Same angle convention as the arc, with y growing downwards: angle 0 puts the tip directly
    // above the centre, a quarter turn puts it to the right. The gradient needs this point to keep
    // the white end at the tip.
    const juce::Point<float> tip (centre.x + length * std::sin (angle), centre.y - length * std::cos (angle));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, tip, Colour (pink), centre, false));
    g.fillPath (pointer);
}

// Uses the same line colour, half-pixel inset and 8 px corner as the menu background; the border
// size passed in has no effect.
void CustomLookAndFeel::drawResizableFrame (juce::Graphics& g, int width, int height, const juce::BorderSize<int>&)
{
    g.setColour (Colour (lineColour));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0), 8.0f, 1.0f);
}

void CustomLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                                       int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    const auto track = Rectangle<int> (x, y, width, height).toFloat();
    // Half the bar's thickness rounds both ends fully: a 10 px wide vertical bar gets a corner of
    // 5.
    const float corner = (vertical ? track.getWidth() : track.getHeight()) * 0.5f;
    g.setColour (Colour (lineColour).withAlpha (0.45f));
    g.fillRoundedRectangle (track, corner);
    // With no thumb to show, the empty track stays visible.
    if (thumbSize <= 0)
        return;
    // The thumb position is taken in the same coordinates as the track, not as an offset from its
    // start. Only the long axis changes, so the thumb keeps the track's thickness.
    const auto thumb = vertical ? track.withY ((float) thumbStart).withHeight ((float) thumbSize)
                                : track.withX ((float) thumbStart).withWidth ((float) thumbSize);
    g.setColour (Colour (pink).withAlpha (mouseDown ? 1.0f : mouseOver ? 0.9f : 0.7f));
    g.fillRoundedRectangle (thumb, corner);
}
