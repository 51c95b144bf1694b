#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FloatingRecorderWindow;

/** The floating window's display settings: theme, orientation, priority, both opacities, and
    which ramp buttons are shown or bound into pairs. Every change is applied at once and
    saved in DisplaySettings.xml. Its own borderless window; message thread. */
class DisplaySettingsPopup : public juce::Component,
                             private juce::Button::Listener,
                             private juce::ComboBox::Listener,
                             private juce::Slider::Listener
{
public:
    static constexpr int popupWidth = 320;
    static constexpr int listTop = 232;
    static constexpr int rowHeight = 24;
    /** The switch of the scene row, below the ramp list. */
    static constexpr int scenesRowHeight = 26;

    explicit DisplaySettingsPopup (FloatingRecorderWindow& window);
    ~DisplaySettingsPopup() override;

    /** Rebuilds the ramp rows and shows the current settings. */
    void refresh();
    /** The popup's height for n ramp rows. */
    static int heightFor (int numRows) { return juce::jlimit (220, 520, listTop + rowHeight * numRows + 16) + scenesRowHeight; }

    juce::ComboBox& themeBox() { return theme; }
    juce::ComboBox& layoutBox() { return layout; }
    juce::ComboBox& priorityBox() { return priority; }
    juce::Slider& bgSlider() { return bgOpacity; }
    juce::Slider& textSlider() { return textOpacity; }
    int getNumRows() const { return toggles.size(); }
    juce::ToggleButton& rowToggle (int i) { return *toggles[i]; }
    juce::TextButton& rowBindButton (int i) { return *bindButtons[i]; }
    juce::Viewport& list() { return viewport; }
    /** Whether the window shows its row of scene buttons. */
    juce::ToggleButton& scenesToggle() { return showScenes; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    FloatingRecorderWindow& window;
    juce::Label title, header, bgPercent, textPercent;
    juce::TextButton close;
    juce::ToggleButton showScenes;
    juce::OwnedArray<juce::Label> captions;
    juce::ComboBox theme, layout, priority;
    int shownTheme = 0, shownLayout = 0, shownPriority = 0; ///< the ids last shown from the settings
    juce::Slider bgOpacity, textOpacity;
    juce::Viewport viewport;
    juce::Component rows;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::OwnedArray<juce::TextButton> bindButtons;
    juce::StringArray rowKeys;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    static void showIfChanged (juce::ComboBox&, int& shown, int id);
    void sliderValueChanged (juce::Slider*) override;
    void rebuildRows();
    void applyColours();
    void afterRampChange();
};
