/*
 * Builds the display settings popup and carries its changes to the shared RecorderDisplaySettings
 * and to the floating window. refresh copies the settings into the controls silently; the listener
 * callbacks go the other way, storing and saving a change and having the window follow. The ramp
 * rows live in three parallel arrays that rebuildRows fills together, so one index means the same
 * ramp in each. Since refresh deletes the row buttons, it must not run inside a click on one of
 * them.
 */
#include "DisplaySettingsPopup.h"

#include "FloatingRecorderWindow.h"
#include "RecorderDisplaySettings.h"
#include "RecorderLookAndFeel.h"
#include "ThemeTable.h"
#include "plugin/common/UiText.h"

namespace
{
juce::Colour themeColour (juce::uint32 argb) { return juce::Colour (argb); }
const ThemeRow& currentTheme() { return RecorderDisplaySettings::get().currentTheme(); }
} // namespace

// Creates the controls with their fixed texts only. Current values, colours and ramp rows come
// with refresh, which has to run before the popup is shown.
DisplaySettingsPopup::DisplaySettingsPopup (FloatingRecorderWindow& w) : window (w)
{
    setLookAndFeel (&RecorderLookAndFeel::forPopup());
    title.setText (UiText::str (UiText::displayTitle), juce::dontSendNotification);
    title.setFont (juce::Font (13.0f, juce::Font::bold));
    header.setText (UiText::str (UiText::rampsHeader), juce::dontSendNotification);
    header.setFont (juce::Font (11.0f, juce::Font::bold));
    // The two bytes form one UTF-8 character. Without CharPointer_UTF8, juce::String would expect
    // plain ASCII here.
    close.setButtonText (juce::String (juce::CharPointer_UTF8 ("\xc3\x97")));
    close.setTooltip (UiText::str (UiText::closeTip));
    close.addListener (this);
    showScenes.setButtonText (UiText::str (UiText::scenesToggle));
    showScenes.addListener (this);
    // The order matters: resized puts captions 0 to 2 beside the combo boxes and 3 and 4 beside
    // the opacity sliders.
    for (const auto* text : { UiText::themeCaption, UiText::layoutCaption, UiText::priorityCaption, UiText::bgOpacityCaption, UiText::textOpacityCaption })
    {
        auto* caption = captions.add (new juce::Label ({}, UiText::str (text)));
        caption->setFont (12.0f);
        addAndMakeVisible (caption);
    }
    // Ids are theme index + 1, as 0 means no selection; comboBoxChanged takes the 1 off again.
    for (int i = 0; i < ThemeTable::numThemes; ++i)
        theme.addItem (ThemeTable::name (i), i + 1);
    layout.addItem (UiText::str (UiText::horizontalLayout), 1);
    layout.addItem (UiText::str (UiText::verticalLayout), 2);
    // Ids 1 to 3 stand for the stored priorities 0 to 2.
    priority.addItem (UiText::str (UiText::priorityOnTop), 1);
    priority.addItem (UiText::str (UiText::priorityNormal), 2);
    priority.addItem (UiText::str (UiText::priorityHideFullscreen), 3);
    for (auto* box : { &theme, &layout, &priority })
        box->addListener (this);
    for (auto* slider : { &bgOpacity, &textOpacity })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The same limits to which refresh and the window's applyOpacity clamp stored values.
        slider->setRange (30.0, 100.0, 1.0);
        slider->addListener (this);
    }
    for (auto* label : { &bgPercent, &textPercent })
    {
        label->setFont (12.0f);
        label->setJustificationType (juce::Justification::centredRight);
    }
    // rows is a member of the popup, so the viewport must not delete it: hence the false.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollBarsShown (true, false);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &title, &header, &bgPercent, &textPercent, &close, &showScenes, &theme,
                                                                         &layout, &priority, &bgOpacity, &textOpacity, &viewport })
    {
        // None of these controls takes the keyboard focus, so a click in the popup leaves it with
        // whatever the user was typing into.
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (c);
    }

    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    // paint fills a rounded rectangle only, so the corners have to stay transparent.
    setOpaque (false);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
    setVisible (false);
    // A provisional height until refresh knows the number of rows. Sizing comes last because it
    // triggers resized, which already needs the captions.
    setSize (popupWidth, 400);
}

DisplaySettingsPopup::~DisplaySettingsPopup()
{
    toggles.clear();
    bindButtons.clear();
    // The look-and-feel is shared and not owned here, so the popup lets go of it before it is
    // destroyed.
    setLookAndFeel (nullptr);
}

// Rebuilding comes first, because both the colours and the height below depend on the new rows.
// All values are set without notification, so showing them does not store them again.
void DisplaySettingsPopup::refresh()
{
    rebuildRows();
    const auto values = RecorderDisplaySettings::get().getValues();
    // Stored themes count from 0 and ids from 1. A theme outside the table is shown as the nearest
    // valid entry, so -1 selects id 1.
    showIfChanged (theme, shownTheme, juce::jlimit (1, ThemeTable::numThemes, values.theme + 1));
    showIfChanged (layout, shownLayout, values.vertical ? 2 : 1);
    // Negative priorities show as id 1, 0 to 2 as ids 1 to 3, and anything higher as 3.
    showIfChanged (priority, shownPriority, values.priority < 0 ? 1 : values.priority < 3 ? values.priority + 1 : 3);
    const int bg = juce::jlimit (30, 100, values.bgOpacity), text = juce::jlimit (30, 100, values.textOpacity);
    bgOpacity.setValue (bg, juce::dontSendNotification);
    textOpacity.setValue (text, juce::dontSendNotification);
    bgPercent.setText (juce::String (bg) + "%", juce::dontSendNotification);
    textPercent.setText (juce::String (text) + "%", juce::dontSendNotification);
    showScenes.setToggleState (values.showScenes, juce::dontSendNotification);
    applyColours();
    // Three rows give 232 + 72 + 16 = 320, plus 26 for the scene row: 346 px. From 12 rows on the
    // first part stays at 520 and the list scrolls.
    setSize (popupWidth, heightFor (toggles.size()));
    // setSize lays out only when the size changes. With the same number of rows it would leave the
    // new buttons without bounds.
    resized();
    repaint();
}

void DisplaySettingsPopup::showIfChanged (juce::ComboBox& box, int& shown, int id)
{
    // A box shows the settings when they change, not again at every refresh: a choice just made
    // in it reaches comboBoxChanged a moment later, and the window's poll must not undo it first.
    if (id == shown)
        return;
    // shown starts at 0, which is no item's id, so the first refresh always selects. A user's
    // choice leaves shown alone; the next refresh after it has been stored selects the same id
    // again, which changes nothing.
    shown = id;
    box.setSelectedId (id, juce::dontSendNotification);
}

// Deletes all rows and makes one for each published ramp, in that order. Any pointer to a row
// button is dead afterwards.
void DisplaySettingsPopup::rebuildRows()
{
    toggles.clear();
    bindButtons.clear();
    rowKeys.clear();
    auto& set = window.ramps();
    const auto hidden = RecorderDisplaySettings::get().getValues().rampHidden;
    for (const auto& ramp : set.publishedRamps())
    {
        const auto key = ramp.key();
        // A ramp without a name of its own is labelled with the general word and its slot uid.
        auto* toggle = toggles.add (new juce::ToggleButton (set.names().contains (key) ? set.names().get (key)
                                                                                        : UiText::str (UiText::rampWord) + " " + juce::String (ramp.slotUid)));
        // The settings list the hidden ramps, so one they do not mention starts out ticked.
        toggle->setToggleState (! hidden.contains (key), juce::dontSendNotification);
        auto* bind = bindButtons.add (new juce::TextButton (set.bindCaption (key)));
        bind->setTooltip (UiText::str (UiText::bindTip));
        for (juce::Button* b : std::initializer_list<juce::Button*> { toggle, bind })
        {
            b->setWantsKeyboardFocus (false);
            b->setMouseClickGrabsKeyboardFocus (false);
            b->addListener (this);
            rows.addAndMakeVisible (b);
        }
        // Clicks are matched to a row by index, and this key then names the ramp. It has to be
        // added in step with the two buttons.
        rowKeys.add (key);
    }
}

// Colours are set on each control, so this must run again after rebuildRows as well as after a
// theme change.
void DisplaySettingsPopup::applyColours()
{
    const auto& t = currentTheme();
    title.setColour (juce::Label::textColourId, themeColour (t.c6));
    header.setColour (juce::Label::textColourId, themeColour (t.c5));
    for (auto* label : captions)
        label->setColour (juce::Label::textColourId, themeColour (t.c5));
    for (auto* label : { &bgPercent, &textPercent })
        label->setColour (juce::Label::textColourId, themeColour (t.c5));
    for (auto* box : { &theme, &layout, &priority })
        box->setColour (juce::ComboBox::textColourId, themeColour (t.c6));
    showScenes.setColour (juce::ToggleButton::textColourId, themeColour (t.c6));
    showScenes.setColour (juce::ToggleButton::tickColourId, themeColour (t.c4));
    for (auto* toggle : toggles)
    {
        toggle->setColour (juce::ToggleButton::textColourId, themeColour (t.c6));
        toggle->setColour (juce::ToggleButton::tickColourId, themeColour (t.c4));
    }
    for (auto* bind : bindButtons)
    {
        bind->setColour (juce::TextButton::textColourOffId, themeColour (t.c6));
        bind->setColour (juce::TextButton::textColourOnId, themeColour (t.c6));
        bind->setColour (juce::TextButton::buttonColourId, themeColour (t.c3));
        bind->setColour (juce::TextButton::buttonOnColourId, themeColour (t.c3).brighter (0.3f));
    }
    auto& bar = viewport.getVerticalScrollBar();
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    bar.setColour (juce::ScrollBar::thumbColourId, themeColour (t.c3).brighter (0.45f));
}

void DisplaySettingsPopup::paint (juce::Graphics& g)
{
    const auto& t = currentTheme();
    // Shifting by half a pixel and taking one pixel off the size centres the outline on whole
    // pixels: at 320 px wide it runs from 0.5 to 319.5 and is not cut off at the edge.
    const auto r = getLocalBounds().toFloat().translated (0.5f, 0.5f).withSize (getWidth() - 1.0f, getHeight() - 1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (themeColour (t.c0), r.getY(), themeColour (t.c1), r.getBottom()));
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (themeColour (t.c2));
    g.drawRoundedRectangle (r, 12.0f, 1.0f);
}

void DisplaySettingsPopup::resized()
{
    auto area = getLocalBounds().reduced (12);
    auto titleRow = area.removeFromTop (24);
    close.setBounds (titleRow.removeFromRight (24));
    title.setBounds (titleRow);
    area.removeFromTop (8);
    juce::ComboBox* boxes[] = { &theme, &layout, &priority };
    for (int i = 0; i < 3; ++i)
    {
        auto row = area.removeFromTop (26);
        captions[i]->setBounds (row.removeFromLeft (70));
        boxes[i]->setBounds (row);
    }
    area.removeFromTop (10);
    juce::Slider* sliders[] = { &bgOpacity, &textOpacity };
    juce::Label* percents[] = { &bgPercent, &textPercent };
    for (int i = 0; i < 2; ++i)
    {
        auto row = area.removeFromTop (24);
        captions[3 + i]->setBounds (row.removeFromLeft (70));
        percents[i]->setBounds (row.removeFromRight (40));
        row.removeFromRight (6);
        sliders[i]->setBounds (row);
    }
    area.removeFromTop (10);
    header.setBounds (area.removeFromTop (18));
    area.removeFromTop (2);
    // The scene row is cut from the bottom before the list gets the remainder, so it stays in view
    // however long the list is.
    showScenes.setBounds (area.removeFromBottom (scenesRowHeight).withTrimmedLeft (12).withTrimmedBottom (4));
    viewport.setBounds (area.withTrimmedBottom (8));

    // Has to follow the viewport's setBounds, as the width depends on them; it leaves out a
    // visible scroll bar. At 296 px a toggle spans 12 to 210 and its bind button 214 to 284.
    const int listWidth = juce::jmax (1, viewport.getMaximumVisibleWidth());
    rows.setSize (listWidth, rowHeight * toggles.size() + 4);
    for (int i = 0; i < toggles.size(); ++i)
    {
        toggles[i]->setBounds (12, rowHeight * i, listWidth - 98, 22);
        bindButtons[i]->setBounds (listWidth - 82, rowHeight * i, 70, 22);
    }
}

//============================================================================== actions
void DisplaySettingsPopup::afterRampChange()
{
    // Shared by hiding and binding. The change must already be stored, because the window rebuilds
    // its ramps from it.
    window.rebuildRamps();
    window.repaint();
    RecorderDisplaySettings::get().saveDisplaySettings();
}

void DisplaySettingsPopup::buttonClicked (juce::Button* button)
{
    if (button == &close)
    {
        // Only hides the popup. The window keeps the object and shows it again later.
        setVisible (false);
        return;
    }
    auto& display = RecorderDisplaySettings::get();
    if (button == &showScenes)
    {
        auto values = display.getValues();
        // A ToggleButton flips before its listeners are called, so this is already the new state.
        values.showScenes = showScenes.getToggleState();
        display.setValues (values);
        display.saveDisplaySettings();
        window.updateScenes();
        return;
    }
    for (int i = 0; i < toggles.size(); ++i)
    {
        const auto key = rowKeys[i];
        if (button == toggles[i])
        {
            auto values = display.getValues();
            // Ticking a ramp takes its key off the hidden list, unticking adds it, at most once.
            if (toggles[i]->getToggleState())
                values.rampHidden.removeString (key);
            else
                values.rampHidden.addIfNotAlreadyThere (key);
            display.setValues (values);
            afterRampChange();
            return;
        }
        if (button == bindButtons[i])
        {
            window.ramps().toggleBinding (key);
            afterRampChange();
            // The rows are rebuilt, this button among them: continue once the click is over.
            juce::Component::SafePointer<DisplaySettingsPopup> safe (this);
            juce::MessageManager::callAsync ([safe] {
                if (safe != nullptr)
                    safe->refresh();
            });
            return;
        }
    }
}

void DisplaySettingsPopup::comboBoxChanged (juce::ComboBox* box)
{
    auto& display = RecorderDisplaySettings::get();
    auto values = display.getValues();
    if (box == &theme)
    {
        display.applyTheme (theme.getSelectedId() - 1);
        window.applyTextColours();
        // The popup needs the new colours too. The sender is the theme box and not a row button,
        // so the rows may be rebuilt right here.
        if (isVisible())
            refresh();
        window.rebuildRamps();
        window.repaint();
        display.saveDisplaySettings();
    }
    else if (box == &layout)
    {
        const bool vertical = layout.getSelectedId() == 2;
        // Choosing the current orientation again neither saves nor lays out the window.
        if (vertical == values.vertical)
            return;
        values.vertical = vertical;
        display.setValues (values);
        display.saveDisplaySettings();
        window.relayout();
    }
    else if (box == &priority)
    {
        // The limits also cover an empty selection: id 0 gives -1, which becomes 0.
        const int p = juce::jlimit (0, 2, priority.getSelectedId() - 1);
        if (p == values.priority)
            return;
        values.priority = p;
        display.setValues (values);
        display.saveDisplaySettings();
        window.applyPriority();
    }
}

void DisplaySettingsPopup::sliderValueChanged (juce::Slider* slider)
{
    auto& display = RecorderDisplaySettings::get();
    auto values = display.getValues();
    // Runs for every step of a drag, so the percentage and the window follow the thumb.
    const int value = juce::roundToInt (slider->getValue());
    if (slider == &bgOpacity)
    {
        values.bgOpacity = value;
        bgPercent.setText (juce::String (value) + "%", juce::dontSendNotification);
    }
    else
    {
        values.textOpacity = value;
        textPercent.setText (juce::String (value) + "%", juce::dontSendNotification);
    }
    // Must come before applyOpacity, which takes no argument and reads both opacities back from
    // the settings.
    display.setValues (values);
    window.applyOpacity();
    display.saveDisplaySettings();
}
