/*
 * Draws one rack row and turns clicks, drags and renames into callbacks that carry the slot's
 * index. The setters compare with the stored value first, so a timer can call them at every tick
 * without a redraw. What the row shows, trouble text, figures or neither, decides how wide the
 * name may be, so a change of that kind goes through resized() as well as repaint(). A mouse press
 * notes the start, a drag moves the row itself, and the release decides between a move, opening
 * the plug-in's window and switching the slot.
 */
#include "ChainSlotRowComponent.h"

#include "plugin/common/UiText.h"

#include <cmath>

namespace
{
const juce::Colour armedAudible (0xFF57BEEF);
const juce::Colour armedSilent (0xFFFF7BAC);
const juce::Colour missingRed (0xFFE05555);
const juce::Colour missingName (0xFFC05070);
const juce::Colour normalName (0xFF594853);
const juce::Colour figureText (0xFF8A7683);
constexpr int figuresWidth = 32; // "12.5 ms" at the figures' size

/** One decimal below ten, none above: "4.1", "47". */
juce::String shortNumber (double value)
{
    // The limit is 9.95 because one decimal would round 9.97 to "10.0": 9.94 gives "9.9" and 9.96
    // gives "10".
    return value < 9.95 ? juce::String (value, 1) : juce::String (juce::roundToInt (value));
}

juce::String loadTooltipLine (const SlotLoadMeter::Figure& load)
{
    // The share is a fraction of the period, so 0.041 reads "4.1%".
    return UiText::str (UiText::slotLoadTipHead) + shortNumber (load.microsecondsPerBlock) + UiText::str (u8" µs")
         + UiText::str (UiText::slotLoadTipShare) + juce::String (load.shareOfPeriod * 100.0, 1) + "%";
}
} // namespace

ChainSlotRowComponent::ChainSlotRowComponent (int index, const juce::String& name, bool isEnabled, bool isFadeEnabled,
                                              bool isEditorOpen)
    : slotIndex (index), editorOpen (isEditorOpen), enabled (isEnabled), fadeEnabled (isFadeEnabled)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setInterceptsMouseClicks (false, false); // clicks on the name are the row's
    nameLabel.setMinimumHorizontalScale (1.0f);         // long names are cut, not squeezed
    nameLabel.setColour (juce::Label::textColourId, normalName);
    nameLabel.setFont (juce::Font (13.0f));
    addAndMakeVisible (nameLabel);

    fadeButton.setTooltip (UiText::str (u8"勾选/取消该插件的渐变效果：勾选后进入待命，用下面的启动/停止按钮或热键启动渐变"));
    fadeButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    fadeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF8A7683));
    fadeButton.setToggleState (fadeEnabled, juce::dontSendNotification);
    applyFadeColour();
    for (auto* button : { &fadeButton, &menuButton })
    {
        button->addListener (this);
        // A click on either button leaves the keyboard focus where it is, for instance in an open
        // rename field.
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
}

ChainSlotRowComponent::~ChainSlotRowComponent() = default;

//============================================================================== state
void ChainSlotRowComponent::applyFadeColour()
{
    // This colour is used only while the button is toggled on, so a change of rampActive on an
    // unarmed slot shows once the slot is armed.
    fadeButton.setColour (juce::TextButton::buttonOnColourId, rampActive ? armedAudible : armedSilent);
}

void ChainSlotRowComponent::updateFadeButton (bool armed)
{
    if (armed == fadeEnabled)
        return;
    fadeEnabled = armed;
    // With a notification JUCE would call buttonClicked, and the processor's own state would go
    // back out through onFadeToggle like a user's click.
    fadeButton.setToggleState (armed, juce::dontSendNotification);
    applyFadeColour();
    fadeButton.repaint();
}

void ChainSlotRowComponent::setRampNumber (int number)
{
    if (number == rampNumber)
        return;
    rampNumber = number;
    // The number is drawn up to 3 px outside the button, so repainting the button alone would
    // leave parts of the old one.
    repaint (fadeButton.getBounds().expanded (4));
}

void ChainSlotRowComponent::setRampActive (bool active)
{
    if (active == rampActive)
        return;
    rampActive = active;
    applyFadeColour();
    fadeButton.repaint();
}

void ChainSlotRowComponent::setMissing (bool isMissing) { setLookFlag (missing, isMissing); }

void ChainSlotRowComponent::setCrashed (bool isCrashed) { setLookFlag (crashed, isCrashed); }

void ChainSlotRowComponent::setTooSlow (bool isTooSlow) { setLookFlag (tooSlow, isTooSlow); }

void ChainSlotRowComponent::setStateTooLarge (bool isTooLarge) { setLookFlag (stateTooLarge, isTooLarge); }

void ChainSlotRowComponent::setLoading (bool isLoading) { setLookFlag (loading, isLoading); }

// The flag is one of the row's own members, passed by reference. The flags are independent and
// several can be set at once; paint() picks the text to write.
void ChainSlotRowComponent::setLookFlag (bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    applyPlaceholderLook();
}

// Button state, name colour and name width all depend on the flags, so they are renewed together.
// The layout has to run again because the trouble text takes 50 px from the name, where the
// figures take 32.
void ChainSlotRowComponent::applyPlaceholderLook()
{
    // A crashed sandbox looks like a placeholder: the slot plays its input until reloaded. A
    // slow one plays mostly its input, but is alive and can still be switched and ramped.
    fadeButton.setEnabled (isSwitchable());
    nameLabel.setColour (juce::Label::textColourId, placeholderLook() ? missingName : normalName);
    resized();
    repaint();
}

void ChainSlotRowComponent::setFigures (int latencySamples, double sampleRate, const SlotLoadMeter::Figure& load)
{
    // The timer calls this every tick; the figures change a few times a second at most.
    if (latencySamples == shownLatencySamples && sampleRate == shownSampleRate && load.known == shownLoad.known
        && load.microsecondsPerBlock == shownLoad.microsecondsPerBlock && load.shareOfPeriod == shownLoad.shareOfPeriod)
        return;
    shownLatencySamples = latencySamples;
    shownSampleRate = sampleRate;
    shownLoad = load;

    // A rate of 0 is replaced by 1 to keep the division defined. 256 samples at 48000 Hz make 5.33
    // ms, drawn as "5.3 ms".
    const double ms = latencySamples * 1000.0 / juce::jmax (1.0, sampleRate);
    auto newLatency = latencySamples > 0 ? shortNumber (ms) + " ms" : juce::String();
    auto newLoad = load.known ? shortNumber (load.shareOfPeriod * 100.0) + "%" : juce::String();
    auto tip = UiText::str (UiText::slotLatencyTipHead) + juce::String (latencySamples) + UiText::str (UiText::samplesUnit)
             + UiText::str (u8"（") + juce::String (ms, 1) + UiText::str (u8" ms）");
    if (load.known)
        tip << "\n" << loadTooltipLine (load);
    setTooltip (tip);
    // The tooltip is more exact than the drawn text, so it can change alone: a load going from
    // 46.8% to 47.2% is drawn as "47%" both times.
    if (newLatency == latencyText && newLoad == loadText)
        return;
    // showsFigures() looks at the two texts, so it has to be asked before they are replaced.
    const bool hadFigures = showsFigures();
    latencyText = newLatency;
    loadText = newLoad;
    if (showsFigures() != hadFigures)
        resized(); // the name gives up room only while there is something to show
    repaint (getFiguresArea());
}

//============================================================================== renaming
void ChainSlotRowComponent::startRenaming()
{
    // A second call keeps the open field and what has been typed in it.
    if (renameEditor != nullptr)
        return;
    nameLabel.setVisible (false);
    renameEditor = std::make_unique<juce::TextEditor>();
    auto& field = *renameEditor;
    field.setText (nameLabel.getText(), false);
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFFF1E1EA));
    field.setColour (juce::TextEditor::textColourId, juce::Colour (0xFF453640));
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFFFF9EC4).withAlpha (0.4f));
    field.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFFFF9EC4));
    field.setJustification (juce::Justification::centredLeft);
    field.setSelectAllWhenFocused (true);
    // The field's own key handler is running when these fire: it is deleted afterwards.
    juce::Component::SafePointer<ChainSlotRowComponent> self (this);
    // The row can be deleted before the message arrives, for example by a rebuild of the rows;
    // self is null then and the rename is dropped.
    field.onReturnKey = [self] { juce::MessageManager::callAsync ([self] { if (self != nullptr) self->endRenaming (true); }); };
    field.onEscapeKey = [self] { juce::MessageManager::callAsync ([self] { if (self != nullptr) self->endRenaming (false); }); };
    field.onFocusLost = [] {}; // the field stays until Return, Escape or the next rebuild
    addAndMakeVisible (field);
    field.setBounds (nameLabel.getBounds());
    // The focus comes last because a component has to be showing to take it. Gaining it selects
    // the whole name, so typing replaces it.
    field.grabKeyboardFocus();
}

void ChainSlotRowComponent::endRenaming (bool commit)
{
    if (renameEditor == nullptr)
        return;
    // The text is copied before the field that holds it is destroyed. The label keeps its old name
    // here; the new text goes out through the callback as typed, even when empty.
    const auto text = renameEditor->getText();
    renameEditor.reset();
    nameLabel.setVisible (true);
    if (commit && onRenameCommit)
        onRenameCommit (slotIndex, text);
}

//============================================================================== layout and painting
void ChainSlotRowComponent::resized()
{
    // Laid out from the right edge inwards. In a row 300 wide the menu button takes 276 to 296 and
    // the "●" 252 to 274, and the name starts at 26 and could reach 250. It ends at 200 beside a
    // trouble text, at 218 beside the figures. getPlaceholderTextArea(), getFiguresArea() and the
    // click zones in mouseUp() rely on these numbers.
    auto inner = getLocalBounds().reduced (4, 2);
    inner.removeFromLeft (22); // the power square's zone
    menuButton.setBounds (inner.removeFromRight (20).withSizeKeepingCentre (20, 20));
    inner.removeFromRight (childGap);
    fadeButton.setBounds (inner.removeFromRight (22).withSizeKeepingCentre (22, 22));
    inner.removeFromRight (childGap);
    const int textRoom = placeholderLook() ? placeholderTextWidth : showsFigures() ? figuresWidth : 0;
    nameLabel.setBounds (26, 2, juce::jmax (0, inner.getRight() - 26 - textRoom), juce::jmax (0, getHeight() - 4));
    if (renameEditor != nullptr)
        renameEditor->setBounds (nameLabel.getBounds());
}

// Runs after the child components are painted, so the number lies on top of the button. An unarmed
// slot shows none, even if it still has a number.
void ChainSlotRowComponent::paintOverChildren (juce::Graphics& g)
{
    if (rampNumber <= 0 || ! fadeEnabled)
        return;
    // A small number at the "●"'s upper right, as an index to its host parameter.
    const auto corner = fadeButton.getBounds().withTrimmedLeft (fadeButton.getWidth() - 10).withHeight (10).translated (3, -2);
    g.setColour (normalName);
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    g.drawText (juce::String (rampNumber), corner, juce::Justification::centred, false);
}

juce::Rectangle<int> ChainSlotRowComponent::getPlaceholderTextArea() const
{
    // Between the shortened name and the "●", touching neither.
    return { fadeButton.getX() - childGap - placeholderTextWidth, 0, placeholderTextWidth, getHeight() };
}

juce::Rectangle<int> ChainSlotRowComponent::getFiguresArea() const
{
    return { fadeButton.getX() - 2 - figuresWidth, 2, figuresWidth, juce::jmax (0, getHeight() - 4) };
}

void ChainSlotRowComponent::paint (juce::Graphics& g)
{
    paintBackground (g);
    paintPowerSquare (g);
    if (! placeholderLook())
        paintFigures (g);
    else
    {
        g.setColour (missingRed);
        g.setFont (juce::Font (11.0f));
        // Only the first flag in this order is written when several are set. The last text is left
        // for a slot that is just missing.
        const auto* text = crashed        ? UiText::slotCrashed
                           : loading      ? UiText::slotLoading
                           : tooSlow      ? UiText::slotTooSlow
                           : stateTooLarge ? UiText::slotStateTooLarge
                                           : u8"未安装";
        g.drawText (UiText::str (text), getPlaceholderTextArea(), juce::Justification::centredRight, true);
    }
}

void ChainSlotRowComponent::paintFigures (juce::Graphics& g) const
{
    if (! showsFigures())
        return;
    auto area = getFiguresArea();
    g.setColour (figureText);
    g.setFont (juce::Font (10.0f));
    // Each figure keeps its own half, so the load stays in the lower one when there is no latency
    // to show.
    const auto top = area.removeFromTop (area.getHeight() / 2);
    g.drawText (latencyText, top, juce::Justification::centredRight, false);
    g.drawText (loadText, area, juce::Justification::centredRight, false);
}

void ChainSlotRowComponent::paintBackground (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::uint32 top = 0xFFFFF2F7, bottom = 0xFFFFECF3;
    // Trouble takes precedence over an open editor, and that over hovering, so a row with its
    // editor open keeps the same fill under the pointer.
    if (placeholderLook())
        std::tie (top, bottom) = hovered ? std::pair { 0xFFFFE4ECu, 0xFF372428u } : std::pair { 0xFF38262Au, 0xFF302024u };
    else if (editorOpen)
        std::tie (top, bottom) = std::pair { 0xFFFFE3EEu, 0xFFFFD9E7u };
    else if (hovered)
        std::tie (top, bottom) = std::pair { 0xFFFFEBF3u, 0xFFFFE3EEu };
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (top), 1.0f, juce::Colour (bottom), h - 1.0f));
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 6.0f);

    if (placeholderLook())
        g.setColour (missingRed.withAlpha (hovered ? 0.95f : 0.75f));
    else if (editorOpen)
        g.setColour (juce::Colour (0xFFFF9EC4).withAlpha (0.75f));
    else
        g.setColour (juce::Colours::white.withAlpha (hovered ? 0.16f : 0.07f));
    g.drawRoundedRectangle (1.5f, 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 6.0f, 1.0f);

    if (editorOpen || placeholderLook())
    {
        g.setColour (placeholderLook() ? missingRed : juce::Colour (0xFFFF9EC4));
        g.fillRoundedRectangle (2.5f, 6.0f, 2.0f, h - 12.0f, 1.0f);
    }
}

void ChainSlotRowComponent::paintPowerSquare (juce::Graphics& g) const
{
    // Centres the 18 px square on a whole pixel: in a row 32 high it starts at 7.
    const float a = (float) ((getHeight() - 18) / 2);
    const juce::Rectangle<float> square (6.0f, a, 18.0f, 18.0f);
    if (enabled && isSwitchable())
    {
        juce::ColourGradient on (juce::Colour (0xFF2E6E9E), 0.0f, a, juce::Colour (0xFF7FC8F8), 0.0f, a + 18.0f, false);
        on.addColour (0.55, juce::Colour (0xFF7FC8F8));
        g.setGradientFill (on);
    }
    else
        g.setColour (juce::Colour (isSwitchable() ? 0xFFDCC4D0 : 0xFFFFE0E6));
    g.fillRoundedRectangle (square, 3.0f);

    // A slot that cannot be switched gets a stroke across the square in place of the power sign.
    if (! isSwitchable())
    {
        g.setColour (missingRed);
        g.drawLine (10.0f, a + 4.0f, 20.0f, a + 14.0f, 1.4f);
        return;
    }
    juce::Path sign;
    sign.startNewSubPath (15.0f, a + 3.0f);
    sign.lineTo (15.0f, a + 8.0f);
    sign.addArc (9.5f, a + 4.5f, 11.0f, 9.0f, -juce::MathConstants<float>::pi / 3.0f, 4.0f * juce::MathConstants<float>::pi / 3.0f, true);
    g.setColour (juce::Colours::white);
    g.strokePath (sign, juce::PathStrokeType (1.2f));
}

//============================================================================== mouse
int ChainSlotRowComponent::mouseYInParent (const juce::MouseEvent& e) const
{
    // From the screen position, so that a rack scrolled during the drag counts at once.
    if (auto* parent = getParentComponent())
        return juce::roundToInt (parent->getLocalPoint (nullptr, e.getScreenPosition()).y);
    return e.getScreenY();
}

void ChainSlotRowComponent::mouseDown (const juce::MouseEvent& e)
{
    dragStartY = mouseYInParent (e);
    // The drag works from this fixed starting place, not from the last event, so no error adds up.
    dragStartTop = getY();
    dragging = false;
    // Drag events keep coming while the pointer rests at the rack's edge, which scrolls on.
    beginDragAutoRepeat (dragRepeatMs);
}

void ChainSlotRowComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A movement of up to 5 px is still a click. Once dragging has begun, coming back near the
    // start does not end it.
    if (! dragging && std::abs (mouseYInParent (e) - dragStartY) < dragThreshold)
        return;
    dragging = true;
    // Puts the row above its neighbours while it passes over them, without taking the focus.
    toFront (false);
    if (auto* rack = findParentComponentOfClass<juce::Viewport>())
    {
        const auto inRack = rack->getLocalPoint (nullptr, e.getScreenPosition()).roundToInt();
        // Scrolling starts within one row's height of the rack's edge, by at most 16 px a call. It
        // has to come before the row is placed, because the pointer's position in the holder is
        // read again after it.
        rack->autoScroll (inRack.x, inRack.y, rowHeight, rowHeight / 2);
    }
    setTopLeftPosition (getX(), dragStartTop + mouseYInParent (e) - dragStartY);
}

void ChainSlotRowComponent::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dragging = false;
        // std::round takes halves away from zero: 15 px give 0 steps, 16 give 1, -16 give -1 and
        // 50 give 2. The target index is not limited to the chain here and can be negative. A drop
        // of 0 steps is reported too, as the row has left its place by then and is not put back
        // here.
        const int dy = mouseYInParent (e) - dragStartY;
        // Half a row or more counts as a whole one, in either direction.
        const int steps = (int) std::round ((double) dy / (double) rowHeight);
        if (onMoveRequested)
            onMoveRequested (slotIndex, slotIndex + steps);
        return;
    }

    const int x = e.getEventRelativeTo (this).getPosition().x;
    // The zones follow resized(): the name starts at 26, and the last 48 px hold the two buttons
    // with their gap and margin. A click there that misses both buttons does nothing.
    if (x > 25 && x < getWidth() - 48)
    {
        if (onOpenEditor)
            onOpenEditor (slotIndex);
    }
    else if (x <= 25 && isSwitchable())
    {
        enabled = ! enabled;
        // showsFigures() depends on enabled, so the name gains or loses the figures' room at once,
        // before the processor's answer.
        resized();
        repaint();
        if (onEnabledChanged)
            onEnabledChanged (slotIndex, enabled);
    }
}

void ChainSlotRowComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ChainSlotRowComponent::mouseExit (const juce::MouseEvent&)
{
    // Moving onto one of the two buttons counts as leaving the row, so the hover look ends there
    // too.
    hovered = false;
    repaint();
}

// A click on "●" changes nothing in the row itself; its look follows when updateFadeButton()
// brings the new state. The menu gets the button's place on the screen, so the receiver need not
// know where the row lies.
void ChainSlotRowComponent::buttonClicked (juce::Button* button)
{
    if (button == &fadeButton && onFadeToggle)
        onFadeToggle (slotIndex);
    else if (button == &menuButton && onMenu)
        onMenu (slotIndex, menuButton.getScreenBounds());
}
