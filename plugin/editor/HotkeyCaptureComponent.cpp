/*
 * Turns key presses into onDone calls: a press is reported as a cancel, reported as a combination,
 * or refused, in which case the hint changes and the panel waits for another. Closing the panel is
 * left to onDone.
 */
#include "HotkeyCaptureComponent.h"

#include "plugin/common/UiText.h"

HotkeyCaptureComponent::HotkeyCaptureComponent (const juce::String& titleText, const juce::String& hintText)
    : title (titleText), hint (hintText)
{
    setSize (440, 140);
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
}

bool HotkeyCaptureComponent::keyPressed (const juce::KeyPress& key)
{
    // Equal only when no modifier is held, so Escape with Ctrl goes on to the hotkey check below.
    if (key == juce::KeyPress::escapeKey)
    {
        if (onDone)
            onDone ({}, true);
        return true;
    }

    const auto combo = HotkeyCombo::fromKeyPress (key);
    if (! combo.isValidGlobalHotkey())
    {
        hint = UiText::str (refusedHint);
        repaint();
        return true;
    }
    if (onDone)
        onDone (combo, false);
    return true;
}

void HotkeyCaptureComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xFFFFF7FB));
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (juce::Colour (0xFFFF9EC4));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 2.0f);

    // Dark ink: the panel is near-white (light text would vanish on it).
    g.setColour (juce::Colour (0xFF453640));
    g.setFont (juce::Font (16.0f));
    // At 440 by 140 the title gets 408 by 32 pixels; jmax keeps a smaller panel from producing
    // negative sizes.
    g.drawText (title, juce::Rectangle<int> (16, 6, juce::jmax (0, getWidth() - 32), juce::jmax (0, juce::jmin (getHeight(), 44) - 12)),
                juce::Justification::centred, true);
    g.setColour (juce::Colour (0xFF6E5C68));
    g.setFont (juce::Font (12.5f));
    g.drawFittedText (hint, juce::Rectangle<int> (18, 54, juce::jmax (0, getWidth() - 36), juce::jmax (0, getHeight() - 60)),
                      juce::Justification::centredTop, 4);
}
