#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One ramp button of the floating window: a ramp (or a bound pair of ramps) published on the
    ramp channel by some instance of the session. It draws nothing itself; the window paints
    it with its strip. A right click asks to rename it. Message thread. */
class RampButton : public juce::Button
{
public:
    RampButton();

    int instUid = 0, slotUid = 0;      // together its ramp key
    int channelSlot = 0, index = 0;    // where it was found on the channel
    bool paired = false;
    int partnerSlot = 0, partnerIndex = -1;          // where the bound partner was found
    int partnerInstUid = 0, partnerSlotUid = 0;
    juce::String name;
    /** The host parameter "渐变 N" that reaches the ramp (0: none, or unknown here). */
    int rampNumber = 0;
    float level = 0.0f;
    float animPos = 0.0f;              // coordinate along the strip
    bool placed = false;

    std::function<void()> onRename;

    juce::String key() const;

    void paintButton (juce::Graphics&, bool, bool) override {}
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Paints a button of this level and name (or, without one, the ramp's number index + 1)
        with the current theme (by the window), and its host parameter number small in a corner. */
    static void paintRamp (juce::Graphics&, juce::Rectangle<int> bounds, float level, const juce::String& name, int index,
                           int rampNumber, bool over, bool down);
    /** The largest bold font height from start down to 9 whose text fits width. */
    static float fittedFontHeight (const juce::String& text, float start, float width);

private:
    void repaintInParent();
};
