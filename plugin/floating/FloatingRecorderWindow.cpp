/*
 * Sets up the floating recorder window and handles its mouse, painting and buttons. Transport
 * clicks go to the RecorderEngine; the collapse and settings buttons flip a flag and then update
 * visibility, size and layout, in that order. Theme and opacity come from the shared
 * RecorderDisplaySettings, and the display popup calls back into the apply methods here once it
 * has stored a change. The panel background is painted through a cached image, which is redrawn
 * when its key changes.
 */
#include "FloatingRecorderWindow.h"

#include "DisplaySettingsPopup.h"
#include "RecorderDisplaySettings.h"
#include "RecorderLookAndFeel.h"
#include "plugin/common/UiText.h"
#include "plugin/common/WindowManagerAtoms.h"
#include "plugin/common/CjkTypeface.h"
#include "plugin/recorder/RecorderEngine.h"

// The order counts: the recording settings panel must exist before applyOpacity, which recolours
// it through applyTextColours, and the stored settings must be loaded before they are applied.
FloatingRecorderWindow::FloatingRecorderWindow (RecorderEngine& e) : engine (e), rampSet (*this, channel)
{
    CjkTypeface::installAsDefault();
    const char* tips[] = { UiText::recordTip, UiText::playTip, UiText::pauseTip, UiText::stopTip };
    // k is both the index into tips and the button's Kind, so the tips have to keep the order of
    // that enum.
    for (int k = 0; k < 4; ++k)
    {
        auto* b = transportButtons.add (new RoundTransportButton ((RoundTransportButton::Kind) k));
        b->setTooltip (UiText::str (tips[k]));
        b->addListener (this);
        addAndMakeVisible (b);
    }
    clockLabel.setText ("00:00", juce::dontSendNotification);
    clockLabel.setFont (12.0f);
    clockLabel.setJustificationType (juce::Justification::centred);
    // Presses on the clock fall through to the window, so it can be dragged by it. The same goes
    // for the waveform and the meters below.
    clockLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (clockLabel);

    const std::pair<juce::TextButton*, const char*> toggles[] = { { &collapseToggle, UiText::collapseTip },
                                                                  { &settingsToggle, UiText::settingsTip },
                                                                  { &displayToggle, UiText::displayTip } };
    collapseToggle.setButtonText (UiText::str (UiText::collapseGlyph));
    settingsToggle.setButtonText ("...");
    displayToggle.setButtonText (UiText::str (UiText::displayGlyph));
    for (auto [button, tip] : toggles)
    {
        button->setTooltip (UiText::str (tip));
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        button->setLookAndFeel (&RecorderLookAndFeel::forWindow());
        button->addListener (this);
        addAndMakeVisible (button);
    }
    addAndMakeVisible (wave);
    addAndMakeVisible (levelA);
    addAndMakeVisible (levelB);
    addChildComponent (sceneRow);
    for (auto* c : std::initializer_list<juce::Component*> { &wave, &levelA, &levelB })
        c->setInterceptsMouseClicks (false, false);

    settings = std::make_unique<RecordingSettingsPanel> (engine);
    addChildComponent (*settings);

    WindowManagerAtoms::ensureInterned(); // the host may have no window of its own, nor a window manager
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setOpaque (false);
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);

    // rampSet was constructed with this channel, so the channel is opened before the first
    // rebuild.
    channel.open();
    rampSet.onRenameRequested = [this] (const juce::String& key) { openRenameDialog (key); };
    rampSet.rebuild();

    auto& display = RecorderDisplaySettings::get();
    display.loadDisplaySettings();
    const auto values = display.getValues();
    display.applyTheme (values.theme);
    // These fields record what the window currently shows, apart from the shared settings, which
    // can change without it.
    appliedTheme = values.theme;
    vertical = values.vertical;
    appliedPriority = values.priority;
    applyOpacity();

    displayPopup = std::make_unique<DisplaySettingsPopup> (*this);
    setPanelVisibility();
    updateSize();
    resized();
    applyPriority();
    // Started last, so the first tick finds a complete window.
    startTimerHz (timerHz);
}

FloatingRecorderWindow::~FloatingRecorderWindow()
{
    // The timer stops first, so no tick can meet a closed channel or a deleted popup.
    stopTimer();
    channel.close();
    renameDialog.reset();
    // The popup holds a reference to this window and has to go while the window still exists.
    displayPopup.reset();
    for (auto* button : { &collapseToggle, &settingsToggle, &displayToggle })
        button->setLookAndFeel (nullptr);
}

// Drops fractions and shows negative times as 00:00. Minutes run on past 59 instead of turning
// into hours: 75.9 gives 01:15 and 3725 gives 62:05.
juce::String FloatingRecorderWindow::clockText (double seconds)
{
    const int whole = juce::jmax (0, (int) seconds);
    return juce::String::formatted ("%02d:%02d", whole / 60, whole % 60);
}

void FloatingRecorderWindow::applyOpacity()
{
    const auto values = RecorderDisplaySettings::get().getValues();
    appliedBgOpacity = juce::jlimit (30, 100, values.bgOpacity);
    appliedTextOpacity = juce::jlimit (30, 100, values.textOpacity);
    // Percentages become factors, so 80 is passed on as 0.8. They are set before applyTextColours,
    // which reads the text alpha.
    RecorderDisplaySettings::get().setOpacityFactors (appliedBgOpacity / 100.0f, appliedTextOpacity / 100.0f);
    // The window as a whole stays at full alpha; otherwise background and text could not fade
    // separately.
    setAlpha (1.0f);
    applyTextColours();
}

void FloatingRecorderWindow::applyTextColours()
{
    const auto& theme = RecorderDisplaySettings::get().currentTheme();
    clockLabel.setColour (juce::Label::textColourId, juce::Colour (theme.c5).withMultipliedAlpha (RecorderDisplaySettings::get().getTextAlpha()));
    settings->applyTextColours();
    repaint();
}

//============================================================================== mouse and painting
void FloatingRecorderWindow::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on children do not drag. The framework's dragger keeps the pointer's offset in
    // the window: screen positions of events lag behind a window that is itself moving.
    dragging = e.eventComponent == this;
    if (dragging)
        dragger.startDraggingComponent (this, e);
}

void FloatingRecorderWindow::mouseDrag (const juce::MouseEvent& e)
{
    // A press on a child gave the dragger no starting offset, so its drag is ignored.
    if (dragging)
        dragger.dragComponent (this, e, nullptr);
}

void FloatingRecorderWindow::paint (juce::Graphics& g)
{
    rampSet.paint (g);
    const auto body = bodyBounds();
    const auto panel = panelBoundsFor ({ body.getWidth(), body.getHeight() }, vertical, settingsOpen, rampSet.size());
    if (panel.isEmpty())
        return;
    // The panel's gradient and pattern change only with the size, theme and opacity, while its
    // meters and waveform repaint parts of it many times a second: it is drawn once into an
    // image and copied from there.
    auto& display = RecorderDisplaySettings::get();
    const auto scale = (float) g.getInternalContext().getPhysicalPixelScaleFactor();
    // The body height belongs to the key because the gradient runs over the body and not over the
    // panel. A change of scale, as on another monitor, also needs a new image.
    const PanelKey key { panel, &display.currentTheme(), display.getBgAlpha(), scale, body.getHeight() };
    if (panelImage.isNull() || ! (key == panelKey))
    {
        panelKey = key;
        // The image is made in physical pixels to stay sharp: a 200 x 60 panel at scale 1.5 gets
        // 300 x 90. jmax avoids an empty image.
        panelImage = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (panel.getWidth() * scale)),
                                  juce::jmax (1, juce::roundToInt (panel.getHeight() * scale)), true);
        juce::Graphics ig (panelImage);
        // Scales first, then moves the panel's corner to the image's origin: x = 10 at scale 1.5
        // becomes 15 and is shifted by -15 to 0.
        ig.addTransform (juce::AffineTransform::scale (scale).translated (-panel.getX() * scale, -panel.getY() * scale));
        paintPanel (ig, panel.toFloat());
    }
    g.drawImage (panelImage, panel.toFloat());
}

void FloatingRecorderWindow::paintPanel (juce::Graphics& g, juce::Rectangle<float> panel) const
{
    auto& display = RecorderDisplaySettings::get();
    const auto& theme = display.currentTheme();
    const float a = display.getBgAlpha();
    const auto p = panel.translated (0.5f, 0.5f).withSize (panel.getWidth() - 1.0f, panel.getHeight() - 1.0f);
    // The gradient ends at the body's height, so a shorter panel shows only part of it.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (theme.c0).withMultipliedAlpha (a), 0.0f,
                                                      juce::Colour (theme.c1).withMultipliedAlpha (a), (float) bodyBounds().getHeight()));
    g.fillRoundedRectangle (p, 14.0f);
    display.drawThemePattern (g, p, 14.0f);
    g.setColour (juce::Colour (theme.c2).withMultipliedAlpha (a));
    g.drawRoundedRectangle (p, 14.0f, 1.0f);
    // A faint highlight one pixel inside the outline, which fades along with the background.
    g.setColour (juce::Colours::white.withAlpha (0.04f * a));
    g.drawRoundedRectangle (p.reduced (1.0f), 13.0f, 1.0f);
}

//============================================================================== actions
void FloatingRecorderWindow::buttonClicked (juce::Button* button)
{
    // Read once before acting, as record and stop both depend on it: record ends a running
    // recording, and stop ends either the recording or the playback.
    const int state = engine.getPlayState();
    if (button == &transport (RoundTransportButton::record))
        state == RecorderEngine::recording ? engine.stopRecording() : engine.startRecording();
    else if (button == &transport (RoundTransportButton::play))
        engine.play();
    else if (button == &transport (RoundTransportButton::pause))
        engine.pause();
    else if (button == &transport (RoundTransportButton::stop))
        state == RecorderEngine::recording ? engine.stopRecording() : engine.stopPlayback();
    else if (button == &collapseToggle)
    {
        // settingsOpen is left alone, so an open settings panel returns when the window is
        // expanded.
        collapsed = ! collapsed;
        setPanelVisibility();
        updateSize();
        resized();
    }
    else if (button == &settingsToggle && ! collapsed)
    {
        settingsOpen = ! settingsOpen;
        setPanelVisibility();
        updateSize();
        resized();
    }
    else if (button == &displayToggle)
    {
        if (displayPopup->isVisible())
        {
            displayPopup->setVisible (false);
            return;
        }
        // refresh sets the popup's height, so it runs before the popup is placed, and both happen
        // while it is still hidden.
        displayPopup->refresh();
        placePopup();
        displayPopup->setVisible (true);
        // The false brings the popup forward without giving it the keyboard focus.
        displayPopup->toFront (false);
    }
    updateStatus();
}

void FloatingRecorderWindow::setPanelVisibility()
{
    // The record button is not in this list, so recording can still be started and stopped while
    // collapsed.
    for (auto kind : { RoundTransportButton::play, RoundTransportButton::pause, RoundTransportButton::stop })
        transport (kind).setVisible (! collapsed);
    settingsToggle.setVisible (! collapsed);
    settings->setVisible (! collapsed && settingsOpen);
}

void FloatingRecorderWindow::openRenameDialog (const juce::String& key)
{
    renameDialog = std::make_unique<juce::AlertWindow> (UiText::str (UiText::renameTitle), UiText::str (UiText::renameMessage),
                                                        juce::MessageBoxIconType::NoIcon);
    renameDialog->addTextEditor ("name", rampSet.names().get (key));
    renameDialog->addButton (UiText::str (UiText::ok), 1, juce::KeyPress (juce::KeyPress::returnKey));
    renameDialog->addButton (UiText::str (UiText::cancel), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    renameDialog->setAlwaysOnTop (true);
    juce::Component::SafePointer<FloatingRecorderWindow> safe (this);
    // Returns at once; the lambda runs when the dialog closes. The final false leaves deletion to
    // renameDialog, and the window may be gone by then, hence the safe pointer.
    renameDialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe, key] (int result) {
        if (safe == nullptr || safe->renameDialog == nullptr)
            return;
        // The text is copied out before the dialog is deleted. Only result 1, the OK button,
        // renames; cancelling keeps the old name.
        const auto name = safe->renameDialog->getTextEditorContents ("name");
        if (result == 1)
            safe->rampSet.rename (key, name);
        safe->renameDialog.reset();
    }), false);
}
