#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RecorderEngine;

/** The floating window's recording settings: microphone and system-sound choice, their gains
    and the recordings folder, all written through the engine. The device lists are filled
    once, when the panel is made. Message thread. */
class RecordingSettingsPanel : public juce::Component,
                               private juce::ComboBox::Listener,
                               private juce::Slider::Listener
{
public:
    static constexpr int rowHeight = 30;
    static constexpr int rowGap = 4;

    explicit RecordingSettingsPanel (RecorderEngine& engine);
    ~RecordingSettingsPanel() override;

    /** Shows the engine's current settings without sending changes back. */
    void syncRecordingSettings();
    /** The caption column is 64 wide in the vertical layout, 76 in the horizontal one. */
    void setVerticalLayout (bool vertical);
    /** Captions, percentages and folder in the secondary text colour, combo texts in the
        primary one, with the text opacity. */
    void applyTextColours();

    void resized() override;

    juce::ComboBox& micBox() { return mic; }
    juce::ComboBox& systemBox() { return system; }
    juce::Slider& micGainSlider() { return micGain; }
    juce::Slider& playerGainSlider() { return playerGain; }
    juce::Label& micPercentLabel() { return micPercent; }
    juce::Label& folderLabel() { return folder; }
    const juce::StringArray& getLoopbackIds() const { return loopbackIds; }

    static juce::String percentText (double gain) { return juce::String (juce::roundToInt (gain * 100.0)) + "%"; }

private:
    RecorderEngine& engine;
    bool vertical = false;
    juce::OwnedArray<juce::Label> captions;
    juce::ComboBox mic, system;
    juce::Slider micGain, playerGain;
    juce::Label micPercent, playerPercent, folder;
    juce::TextButton browse;
    juce::StringArray loopbackIds;
    std::unique_ptr<juce::FileChooser> chooser;

    void fillDeviceLists();
    void chooseFolder();
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
};
