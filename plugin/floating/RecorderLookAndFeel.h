#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the floating window's text buttons, combo boxes, sliders and menus in the current
    theme's colours. Two process-wide instances: the window's, whose backgrounds and texts follow
    the display opacities, and the display-settings popup's, always opaque. Message thread. */
class RecorderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit RecorderLookAndFeel (bool useOpacity);

    static RecorderLookAndFeel& forWindow();
    static RecorderLookAndFeel& forPopup();

    /** A gear with eight teeth and a hole, filling area. */
    static juce::Path gearShape (juce::Rectangle<float> area);

    /** The background and text alpha factors this instance applies. */
    float backgroundAlpha() const;
    float textAlpha() const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos, float maxPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;

private:
    const bool useOpacity;
};
