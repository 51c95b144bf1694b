/*
 * Lays out five captioned rows that show the engine's recording settings and change them. The
 * constructor sets up the controls, then fillDeviceLists adds the devices and ends in
 * syncRecordingSettings, which selects the values the engine holds. User changes arrive in
 * comboBoxChanged, sliderValueChanged and the folder dialog's callback, and each goes straight to
 * the engine. The link between a system-sound item and its device is loopbackIds, which has to
 * keep the order of the items.
 */
#include "RecordingSettingsPanel.h"

#include "RecorderDisplaySettings.h"
#include "RecorderLookAndFeel.h"
#include "plugin/common/UiText.h"
#include "plugin/recorder/RecorderEngine.h"

RecordingSettingsPanel::RecordingSettingsPanel (RecorderEngine& e) : engine (e)
{
    // The panel itself ignores the mouse while its children still receive it, so clicks between
    // the controls reach what lies behind.
    setInterceptsMouseClicks (false, true);
    // The order is that of the rows in resized, which picks each caption by its row number.
    for (const auto* text : { UiText::micCaption, UiText::systemCaption, UiText::micGainCaption, UiText::playerGainCaption, UiText::folderCaption })
    {
        auto* caption = captions.add (new juce::Label ({}, UiText::str (text)));
        caption->setFont (12.0f);
        addAndMakeVisible (caption);
    }
    for (auto* slider : { &micGain, &playerGain })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // A gain of 1 shows as 100%, so the slider runs from 0% to 400% in steps of 5%.
        slider->setRange (0.0, 4.0, 0.05);
        slider->addListener (this);
    }
    for (auto* label : { &micPercent, &playerPercent })
    {
        label->setFont (11.0f);
        label->setJustificationType (juce::Justification::centredRight);
    }
    folder.setFont (11.0f);
    browse.setButtonText (UiText::str (UiText::browse));
    browse.onClick = [this] { chooseFolder(); };
    mic.addListener (this);
    system.addListener (this);

    for (juce::Component* c : std::initializer_list<juce::Component*> { &mic, &system, &micGain, &playerGain, &micPercent, &playerPercent, &folder, &browse })
    {
        // Using a control here leaves the keyboard focus where it was.
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
        c->setLookAndFeel (&RecorderLookAndFeel::forWindow());
        addAndMakeVisible (c);
    }
    for (auto* caption : captions)
        caption->setLookAndFeel (&RecorderLookAndFeel::forWindow());

    // The lists have to be filled before a selection can be made, which fillDeviceLists does as
    // its last step.
    fillDeviceLists();
    applyTextColours();
}

RecordingSettingsPanel::~RecordingSettingsPanel()
{
    // The look is shared and not owned by the components, so each one lets go of it before it is
    // destroyed. A control added to the constructor's list belongs in this one too.
    for (auto* caption : captions)
        caption->setLookAndFeel (nullptr);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &mic, &system, &micGain, &playerGain, &micPercent, &playerPercent, &folder, &browse })
        c->setLookAndFeel (nullptr);
}

void RecordingSettingsPanel::fillDeviceLists()
{
    // Id 1 is the choice of no device, since a ComboBox keeps 0 for nothing selected. Devices
    // count up from 2 in both boxes.
    mic.addItem (UiText::str (UiText::noMic), 1);
    int id = 2;
    for (const auto& name : RecorderEngine::listMicDevices())
        mic.addItem (name, id++);
    system.addItem (UiText::str (UiText::noSystemSound), 1);
    id = 2;
    for (const auto& device : RecorderEngine::listLoopbackDevices())
    {
        system.addItem (device.name, id++);
        // Added in step with the items, so a device's index is its item id minus 2: the third
        // device has id 4 and index 2.
        loopbackIds.add (device.id);
    }
    syncRecordingSettings();
}

void RecordingSettingsPanel::syncRecordingSettings()
{
    // Microphones are matched by name and system-sound devices by id. A stored device that is not
    // in the list shows as the first item, while the engine's setting stays as it is. If several
    // microphones share the name, the last one is selected.
    const auto s = engine.getSettings();
    int micId = 1;
    for (int i = 0; i < mic.getNumItems(); ++i)
        if (mic.getItemId (i) >= 2 && mic.getItemText (i) == s.micDevice)
            micId = mic.getItemId (i);
    mic.setSelectedId (micId, juce::dontSendNotification);
    int systemId = 1;
    for (int i = 0; i < loopbackIds.size(); ++i)
        if (loopbackIds[i] == s.loopbackDevice)
            systemId = 2 + i;
    system.setSelectedId (systemId, juce::dontSendNotification);
    micGain.setValue (s.micGain, juce::dontSendNotification);
    playerGain.setValue (s.playerGain, juce::dontSendNotification);
    micPercent.setText (percentText (s.micGain), juce::dontSendNotification);
    playerPercent.setText (percentText (s.playerGain), juce::dontSendNotification);
    folder.setText (s.recordingDirectory, juce::dontSendNotification);
}

void RecordingSettingsPanel::applyTextColours()
{
    const auto& theme = RecorderDisplaySettings::get().currentTheme();
    const float t = RecorderDisplaySettings::get().getTextAlpha();
    // Multiplying keeps any transparency the theme colour already has.
    const auto secondary = juce::Colour (theme.c5).withMultipliedAlpha (t);
    for (auto* label : captions)
        label->setColour (juce::Label::textColourId, secondary);
    for (auto* label : { &micPercent, &playerPercent, &folder })
        label->setColour (juce::Label::textColourId, secondary);
    for (auto* box : { &mic, &system })
        box->setColour (juce::ComboBox::textColourId, juce::Colour (theme.c6).withMultipliedAlpha (t));
    repaint();
}

void RecordingSettingsPanel::setVerticalLayout (bool v)
{
    vertical = v;
    resized();
}

void RecordingSettingsPanel::resized()
{
    const int w = getWidth();
    // In a horizontal panel 300 wide the caption takes 76 and leaves 224 for the control. The
    // percentage gets 44 at the right end and the slider 224 - 44 - 6 = 174. The minimum and
    // maximum calls keep widths from going negative in a very narrow panel.
    const int captionWidth = juce::jmin (w, vertical ? 64 : 76);
    const int c = juce::jmax (0, w - captionWidth);
    const int g = juce::jmin (c, 44), l = juce::jmin (c, 64);
    for (int row = 0; row < 5; ++row)
    {
        // Rows start 34 apart, so all five need 5 * 30 + 4 * 4 = 166 of height.
        const int y = row * (rowHeight + rowGap);
        captions[row]->setBounds (0, y, captionWidth, rowHeight);
        const juce::Rectangle<int> control (captionWidth, y, c, rowHeight);
        switch (row)
        {
            case 0: mic.setBounds (control); break;
            case 1: system.setBounds (control); break;
            case 2:
            case 3:
            {
                auto& slider = row == 2 ? micGain : playerGain;
                auto& percent = row == 2 ? micPercent : playerPercent;
                slider.setBounds (control.withWidth (juce::jmax (0, c - g - 6)));
                percent.setBounds (control.withLeft (control.getRight() - g));
                break;
            }
            default:
                folder.setBounds (control.withWidth (juce::jmax (0, c - l - 6)));
                browse.setBounds (control.withLeft (control.getRight() - l));
                break;
        }
    }
}

void RecordingSettingsPanel::comboBoxChanged (juce::ComboBox* box)
{
    // An id below 2 covers both the first item and no selection, and passes an empty name. A
    // microphone is passed by its shown text, a system-sound device by the id stored for it.
    if (box == &mic)
        engine.setMicDevice (mic.getSelectedId() < 2 ? juce::String() : mic.getText());
    else if (box == &system)
        engine.setLoopbackDevice (system.getSelectedId() < 2 ? juce::String() : loopbackIds[system.getSelectedId() - 2]);
}

void RecordingSettingsPanel::sliderValueChanged (juce::Slider* slider)
{
    // The label is updated here directly, as the engine call is not followed by a sync.
    const double value = slider->getValue();
    if (slider == &micGain)
    {
        engine.setMicGain ((float) value);
        micPercent.setText (percentText (value), juce::dontSendNotification);
    }
    else if (slider == &playerGain)
    {
        engine.setPlayerGain ((float) value);
        playerPercent.setText (percentText (value), juce::dontSendNotification);
    }
}

void RecordingSettingsPanel::chooseFolder()
{
    // Kept as a member because launchAsync returns at once and the chooser has to outlive the open
    // dialog. It is made on first use, so its starting folder is the one set at that time.
    if (chooser == nullptr)
        chooser = std::make_unique<juce::FileChooser> (UiText::str (UiText::chooseFolder), juce::File (engine.getSettings().recordingDirectory),
                                                       juce::String(), true);
    // Turns null if the panel is deleted while the dialog is open, which the callback tests before
    // it touches any member.
    juce::Component::SafePointer<RecordingSettingsPanel> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [safe] (const juce::FileChooser& fc) {
                              if (safe == nullptr)
                                  return;
                              // A cancelled dialog gives an empty path and changes nothing.
                              // Otherwise the sync reads the folder back, so the label shows what
                              // the engine holds.
                              const auto path = fc.getResult().getFullPathName();
                              if (path.isNotEmpty())
                              {
                                  safe->engine.setRecordingDirectory (path);
                                  safe->syncRecordingSettings();
                              }
                          });
}
