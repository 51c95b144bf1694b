#pragma once

#include "FilterableComboBoxLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's pastel look: pill buttons with a shadow, rounded boxes and text fields, thin
    glowing slider tracks, a ticked ring knob and white rounded menus. An animation phase that
    advances 60 times a second moves the shimmer of hovered and pressed controls; registered
    components are repainted on every tick.

    The editor owns one instance; it must outlive every component that uses it. Message
    thread only (drawing and the timer). */
class CustomLookAndFeel : public juce::LookAndFeel_V4,
                          private juce::Timer
{
public:
    using FilterableComboBoxLabel = ::FilterableComboBoxLabel;

    static constexpr juce::uint32 pink = 0xFFFF9EC4;
    static constexpr juce::uint32 rose = 0xFFFF7BAC;
    static constexpr juce::uint32 sky = 0xFF7FC8F8;
    static constexpr juce::uint32 lineColour = 0xFFF2C9D9;
    static constexpr float fullTurn = 6.2831855f;
    static constexpr float phaseStep = 0.016f;

    /** Set by the editor: they turn the picker's text field into a live filter. */
    std::function<bool (juce::Component*)> isPickerComponent;
    std::function<void (const juce::String&)> onFilterTextChanged;
    std::function<void()> onDismiss;
    /** Parent of combo box menus, so they open inside the editor. */
    juce::Component* owner = nullptr;

    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void registerAnimated (juce::Component*);
    void unregisterAnimated (juce::Component*);
    int getNumAnimated() const { return animatedComponents.size(); }
    float getPhase() const { return phase; }
    /** Advances the animation once, as the timer does. */
    void advancePhase();
    /** Whether a registered component's look depends on the phase right now: a hovered or
        pressed button, an open, focused or hovered box, a slider with a glowing fill. */
    static bool isAnimating (juce::Component&);
    /** The text field of the last editable combo box created (the picker's). */
    juce::Label* getFilterLabel() const { return filterLabel.get(); }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    int getPopupMenuBorderSize() override { return 4; }

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

    void drawResizableFrame (juce::Graphics&, int width, int height, const juce::BorderSize<int>&) override;
    /** A pale track in the line colour with a pink pill for a thumb, as light as the picker's
        list it sits beside. */
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;

private:
    float phase = 0.0f;
    int lastPulseLevel = -1;
    juce::Array<juce::Component*> animatedComponents;
    juce::WeakReference<FilterableComboBoxLabel> filterLabel;

    void timerCallback() override { advancePhase(); }
    float sliderPulseAlpha() const;
    void drawSliderThumb (juce::Graphics&, float x, float centreY, juce::Slider&);
    void drawKnobValueArc (juce::Graphics&, juce::Point<float> centre, float radius, float from, float to);
    void drawKnobPointer (juce::Graphics&, juce::Point<float> centre, float length, float angle);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
