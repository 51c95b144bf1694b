// The ramp card: target and partner slots, fade times, start/stop and the mix display.
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

namespace
{
// Fill of the start button while it is toggled on, which is how the card shows that the target's
// effect is audible in the mix.
const juce::Colour lit (0xFF57BEEF);

// Lets a slider's value box blend into the card: background and outline vanish, the digits take
// colour c, and selected text gets the same colour at half strength.
void setTextBoxColours (juce::Slider& slider, juce::Colour c)
{
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxTextColourId, c);
    slider.setColour (juce::Slider::textBoxHighlightColourId, c.withAlpha (0.5f));
}

// Gives both fade sliders one look and whole-millisecond steps from 0 to maximum. The starting
// value is set silently, and the editor becomes a listener only afterwards, so setting up does not
// write a fade time into a slot.
void setUpFadeSlider (juce::Slider& slider, double maximum, double value, juce::uint32 thumb)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setRange (0.0, maximum, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumb));
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFFFF9EC4));
    setTextBoxColours (slider, juce::Colour (thumb));
    // The false keeps the box editable, so a time can be typed as well as dragged.
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    slider.setTextValueSuffix (" ms");
}
} // namespace

// Only styles and connects the controls. Slot names and values arrive later, through
// refreshTargetBox and loadTargetValues.
void VintaroAudioProcessorEditor::setUpRampControls()
{
    for (auto* box : { &targetBox, &linkBox })
    {
        box->setMouseClickGrabsKeyboardFocus (false);
        box->addListener (this);
        addAndMakeVisible (*box);
    }
    targetBox.setTextWhenNothingSelected (str (UiText::emptyRack));
    linkBox.setTextWhenNothingSelected (str (u8"（未绑定）"));
    linkBox.setTooltip (str (u8"再选一个插件：启动/停止效果时两个插件的渐变一起动作。跨插件实例的绑定在悬浮窗里设"));
    attachLabel (targetLabel, u8"作用插件", targetBox);
    attachLabel (linkLabel, u8"绑定", linkBox);

    for (auto* button : { &startButton, &stopButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    // A right click opens the hotkey menu. The bool tells start from stop and is handed on through
    // the menu and the capture panel to the processor call.
    startButton.onRightClick = [this] (juce::Point<int> at) { showHotkeyMenu (true, at); };
    stopButton.onRightClick = [this] (juce::Point<int> at) { showHotkeyMenu (false, at); };
    startButton.setColour (juce::TextButton::buttonOnColourId, lit);
    startButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);

    // The two ranges differ: fade-in ends at 3000 ms, fade-out at ChainSlot::maxFadeMs. The
    // starting values 0 and 2000 stand until loadTargetValues replaces them with the target's own.
    setUpFadeSlider (fadeInSlider, 3000.0, 0.0, CustomLookAndFeel::sky);
    setUpFadeSlider (fadeOutSlider, ChainSlot::maxFadeMs, 2000.0, CustomLookAndFeel::rose);
    for (auto* slider : { &fadeInSlider, &fadeOutSlider })
    {
        slider->addListener (this);
        addAndMakeVisible (*slider);
    }
    attachLabel (fadeInLabel, u8"渐入时间", fadeInSlider);
    attachLabel (fadeOutLabel, u8"渐出时间", fadeOutSlider);

    // A display of the running fade, not a control.
    wetDryKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    wetDryKnob.setRange (0.0, 100.0, 0.1);
    wetDryKnob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (CustomLookAndFeel::pink));
    setTextBoxColours (wetDryKnob, juce::Colour (CustomLookAndFeel::pink));
    wetDryKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 60, 18);
    wetDryKnob.setTextValueSuffix (" %");
    // Neither the knob nor its text box takes the mouse, so a drag cannot move the value that
    // showRampDisplay puts there.
    wetDryKnob.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (wetDryKnob);

    wetDryLabel.setText ("Wet/Dry", juce::dontSendNotification);
    wetDryLabel.setJustificationType (juce::Justification::centred);
    wetDryLabel.setColour (juce::Label::textColourId, juce::Colour (0xFF8A7683));
    wetDryLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (wetDryLabel);
}

// Stacks the card in bands from the top and returns the height used. inner is a copy that shrinks
// with each band, while cx, w and top keep the original edges. With at least 140 px left for the
// mix display the result is 32 + 10 + 30 + 10 + 24 + 8 + 24 + 10 + 140 = 288.
int VintaroAudioProcessorEditor::layoutRampCard (juce::Rectangle<int> inner)
{
    const int cx = inner.getX(), w = inner.getWidth(), h2 = w / 2, top = inner.getY();
    auto band = inner.removeFromTop (32);
    // jmax keeps a narrow card from producing negative widths. For w = 400, h2 is 200: the target
    // box runs from 80 to 192 and the link box from 256 to 392, each ending 8 px before the edge
    // of its half.
    targetBox.setBounds (cx + 80, band.getY(), juce::jmax (0, h2 - 88), band.getHeight());
    linkBox.setBounds (cx + h2 + 56, band.getY(), juce::jmax (0, w - h2 - 64), band.getHeight());

    inner.removeFromTop (10);
    band = inner.removeFromTop (30);
    startButton.setBounds (cx + 5, band.getY(), juce::jmax (0, h2 - 10), band.getHeight());
    // The right half is w - h2, not h2, so it takes the spare pixel of an odd width: w = 401 gives
    // buttons of 190 and 191 px.
    stopButton.setBounds (cx + h2 + 5, band.getY(), juce::jmax (0, w - h2 - 10), band.getHeight());

    inner.removeFromTop (10);
    band = inner.removeFromTop (24);
    fadeInSlider.setBounds (cx + 80, band.getY(), juce::jmax (0, w - 80), band.getHeight());
    inner.removeFromTop (8);
    band = inner.removeFromTop (24);
    fadeOutSlider.setBounds (cx + 80, band.getY(), juce::jmax (0, w - 80), band.getHeight());

    inner.removeFromTop (10);
    band = inner.removeFromTop (juce::jmin (inner.getHeight(), 140));
    wetDryLabel.setBounds (band.removeFromTop (20));
    wetDryKnob.setBounds (band.withSizeKeepingCentre (juce::jmin (120, band.getWidth()), juce::jmin (120, band.getHeight())));
    // Cutting the label off the top of the band left its bottom edge in place, so this still
    // measures the whole card.
    return band.getBottom() - top;
}

// Refills the target list from the chain and finds the target again by uid, because its index may
// have moved. If the target was at index 2 and is now at 1, item id 2 gets selected. A target that
// is gone gives way to the first slot, and an empty chain leaves index -1 and uid 0.
void VintaroAudioProcessorEditor::refreshTargetBox()
{
    const int n = processor.getNumSlots();
    const int i = processor.findSlotByUid (targetSlotUid);
    targetSlotIndex = i >= 0 ? i : (n > 0 ? 0 : -1);
    if (n == 0)
        targetSlotUid = 0;
    if (targetSlotIndex >= 0)
        targetSlotUid = processor.getSlotUid (targetSlotIndex);

    // Item ids are slot index + 1, since a combo box uses 0 for "nothing selected". Both the
    // clearing and the selection are silent, so comboBoxChanged does not run while the list is
    // being refilled.
    targetBox.clear (juce::dontSendNotification);
    for (int s = 0; s < n; ++s)
        targetBox.addItem (processor.getSlotDisplayName (s), s + 1);
    if (targetSlotIndex >= 0)
        targetBox.setSelectedId (targetSlotIndex + 1, juce::dontSendNotification);

    // Start and stop follow the target's arming in loadTargetValues.
    fadeInSlider.setEnabled (targetSlotIndex >= 0);
    fadeOutSlider.setEnabled (targetSlotIndex >= 0);
    refreshLinkBox();
    loadTargetValues();
}

// Lists the slots other than the target, which cannot be its own partner. Ids stay index + 1, so
// they may have a gap: with three slots and target index 1 the ids are 1 and 3.
void VintaroAudioProcessorEditor::refreshLinkBox()
{
    const auto key = processor.getSlotKey (targetSlotIndex);
    bindingsFileTime = VintaroAudioProcessor::getRampBindingsFile().getLastModificationTime().toMilliseconds();

    linkBox.clear (juce::dontSendNotification);
    for (int s = 0; s < processor.getNumSlots(); ++s)
        if (s != targetSlotIndex)
            linkBox.addItem (processor.getSlotDisplayName (s), s + 1);

    // An index turns into an item id by adding 1, so a lookup result of -1 becomes 0 and the box
    // shows its text for no binding.
    int selected = 0;
    if (key.isNotEmpty())
        selected = processor.findSlotByKey (processor.getRampPartner (key)) + 1;
    linkBox.setSelectedId (selected, juce::dontSendNotification);
    linkBox.setEnabled (targetSlotIndex >= 0 && processor.getNumSlots() > 1);
}

// Shows the slot at targetSlotIndex without notifying, so the values are not written straight back
// by sliderValueChanged. refreshTargetBox comes here for an empty chain too, so the getters used
// here and in the two methods below are also called with index -1.
void VintaroAudioProcessorEditor::loadTargetValues()
{
    fadeInSlider.setValue (processor.getSlotFadeInMs (targetSlotIndex), juce::dontSendNotification);
    fadeOutSlider.setValue (processor.getSlotFadeOutMs (targetSlotIndex), juce::dontSendNotification);
    updateHotkeyButtonTexts();
    showRampDisplay();
}

// Mirrors the running fade: a mix of 0.25 reads 25 %. The buttons follow the slot's arming, so a
// slot that is not armed can be neither started nor stopped from here.
void VintaroAudioProcessorEditor::showRampDisplay()
{
    const float mix = processor.getSlotCurrentMix (targetSlotIndex);
    const bool armed = processor.isSlotFadeEnabled (targetSlotIndex);
    wetDryKnob.setValue (mix * 100.0, juce::dontSendNotification);
    startButton.setEnabled (armed);
    stopButton.setEnabled (armed);
    // The button stays lit through a fade-out until the mix falls to 0.001, so a remainder such as
    // 0.0005 already counts as off.
    startButton.setToggleState (armed && mix > 0.001f, juce::dontSendNotification);
}

void VintaroAudioProcessorEditor::updateHotkeyButtonTexts()
{
    // Key code 0 means no hotkey and leaves the bare caption. Otherwise the combination follows in
    // brackets.
    const auto withCombo = [] (const char* text, const HotkeyCombo& combo)
    { return str (text) + (combo.keyCode != 0 ? "  (" + combo.getDisplayText() + ")" : juce::String()); };
    startButton.setButtonText (withCombo (u8"启动效果", processor.getSlotStartHotkey (targetSlotIndex)));
    stopButton.setButtonText (withCombo (u8"停止效果", processor.getSlotStopHotkey (targetSlotIndex)));
}

void VintaroAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &targetBox)
    {
        const int id = targetBox.getSelectedId();
        // Id 3 means slot 2, and id 0 means no target. The uid is stored along with the index
        // because refreshTargetBox looks the target up by it.
        targetSlotIndex = id < 1 ? -1 : id - 1;
        targetSlotUid = id < 1 ? 0 : processor.getSlotUid (targetSlotIndex);
        loadTargetValues();
        // The link list leaves out the target, so a new target needs a new list.
        refreshLinkBox();
        showRowInRack (targetSlotIndex);
    }
    else if (box == &linkBox)
    {
        const auto key = processor.getSlotKey (targetSlotIndex);
        if (key.isEmpty())
            return;
        const int id = linkBox.getSelectedId();
        // Bindings are made between slot keys, not indices. Clearing the choice (id 0) passes an
        // empty partner key.
        processor.setRampBinding (key, id < 1 ? juce::String() : processor.getSlotKey (id - 1));
        // Reads the binding back, so the box shows what the processor holds and not merely what
        // was clicked.
        refreshLinkBox();
    }
}

void VintaroAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &fadeInSlider)
        processor.setSlotFadeInMs (targetSlotIndex, fadeInSlider.getValue());
    else if (slider == &fadeOutSlider)
        processor.setSlotFadeOutMs (targetSlotIndex, fadeOutSlider.getValue());
}

//============================================================================== hotkeys
void VintaroAudioProcessorEditor::showHotkeyMenu (bool start, juce::Point<int> at)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&customLookAndFeel);
    const auto area = juce::PopupMenu::Options().withTargetScreenArea ({ at.x, at.y, 1, 1 });
    // The callback works on this copy: it acts on the index the menu was built for, not on what
    // targetSlotIndex holds by then.
    const int index = targetSlotIndex;
    if (index < 0)
    {
        menu.addSectionHeader (str (u8"请先在上方「作用插件」里选择一个插件"));
        menu.showMenuAsync (area);
        return;
    }

    const auto name = processor.getSlotDisplayName (index);
    const auto combo = start ? processor.getSlotStartHotkey (index) : processor.getSlotStopHotkey (index);
    menu.addSectionHeader (str (start ? u8"启动效果 快捷键 — " : u8"停止效果 快捷键 — ") + name);
    menu.addItem (1, str (u8"录制快捷键..."));
    menu.addItem (2, str (u8"重置快捷键"), ! combo.isEmpty());
    menu.addSeparator();
    // A disabled line that only displays the combination, so 3 does not come back as a result. The
    // callback treats 4 and above as note choices, which leaves 1 to 3 to this method.
    menu.addItem (3, str (u8"当前：") + combo.getDisplayText(), false);
    addNoteItems (menu, index);

    // The menu returns at once and answers later, when the editor may already be gone.
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    menu.showMenuAsync (area, [self, start, index] (int result)
    {
        if (self == nullptr)
            return;
        if (result >= 4)
            self->applyNoteChoice (result, index);
        else if (result == 1)
            self->beginHotkeyCapture (start, index);
        else if (result == 2)
        {
            if (start)
                self->processor.clearSlotStartHotkey (index);
            else
                self->processor.clearSlotStopHotkey (index);
            self->updateHotkeyButtonTexts();
        }
    });
}

void VintaroAudioProcessorEditor::beginHotkeyCapture (bool start, int index)
{
    // One capture at a time: the panel stays in hotkeyCapture until finishHotkeyCapture's delayed
    // message has removed it.
    if (hotkeyCapture != nullptr)
        return;
    const auto name = processor.getSlotDisplayName (index);
    hotkeyCapture = std::make_unique<HotkeyCaptureComponent> (
        str (start ? u8"设置「启动效果」快捷键 — " : u8"设置「停止效果」快捷键 — ") + name,
        str (u8"按下组合键，例如 Ctrl + Alt + F1（需要至少一个修饰键，或 F1-F12 等功能键）；Esc 取消"));
    auto* panel = hotkeyCapture.get();
    addAndMakeVisible (*panel);
    panel->setCentrePosition (getWidth() / 2, getHeight() / 2);

    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    panel->onDone = [self, panel, start, index, name] (const HotkeyCombo& combo, bool cancelled)
    {
        if (self != nullptr)
            self->finishHotkeyCapture (panel, start, index, name, combo, cancelled);
    };
    // The last false keeps the modal manager from deleting the panel, which hotkeyCapture owns.
    panel->enterModalState (true, nullptr, false);
    panel->grabKeyboardFocus();
}

void VintaroAudioProcessorEditor::finishHotkeyCapture (HotkeyCaptureComponent* panel, bool start, int index,
                                                       const juce::String& slotName, const HotkeyCombo& combo, bool cancelled)
{
    // The modal state ends first, so the panel no longer blocks other windows when the warning
    // comes up.
    panel->exitModalState (0);
    if (! cancelled)
    {
        const bool registered = start ? processor.setSlotStartHotkey (index, combo) : processor.setSlotStopHotkey (index, combo);
        if (! registered)
            showWarning (str (u8"快捷键注册失败"),
                         str (u8"组合键 ") + combo.getDisplayText()
                             + str (u8" 已被系统或其它程序占用，也可能是链上另一个插件已经用了它（同一个组合键在进程里只能注册一次），请换一个。\n插件：")
                             + slotName);
        // Runs after a refused combination too, since the captions are read from the processor and
        // not from combo.
        updateHotkeyButtonTexts();
    }
    // The panel's own key handler is running: it goes afterwards.
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    // By the time this message runs, hotkeyCapture may be empty or hold another panel. The old
    // pointer is only compared, not followed, so just the panel that finished is deleted.
    juce::MessageManager::callAsync ([self, panel]
    {
        if (self != nullptr && self->hotkeyCapture.get() == panel)
            self->hotkeyCapture.reset();
    });
}
