/*
 * Builds, lays out and paints the plug-in's main window and keeps it in step with the processor.
 * User input goes to the processor at once; changes coming from elsewhere are picked up by a 30 Hz
 * timer, which compares the processor's counters and values with the copies last shown. The
 * window's height follows the number of slots, limited by the screen, and resized() derives from
 * it the areas that the paint methods draw. The static background is kept as an image, so whatever
 * changes its content must also discard that image. Dialogs are children owned here and are
 * deleted only after their own callbacks have returned.
 */
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/CjkTypeface.h"
#include "plugin/common/UiText.h"
#include "plugin/common/WindowManagerAtoms.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <limits>

using UiText::str;

namespace
{
constexpr const char* headerIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 24 24" fill="none" stroke="#FF9EC4" )"
    R"(stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M2 13a2 2 0 0 0 2-2V7a2 2 0 0 1 4 0v13a2 2 )"
    R"(0 0 0 4 0V4a2 2 0 0 1 4 0v13a2 2 0 0 0 4 0v-4a2 2 0 0 1 2-2"/></svg>)";

constexpr const char* footerNotice =
    u8"点「加载插件」或「浏览...」把插件加到链尾；点行名打开插件界面，上下拖动行可调整顺序。"
    u8"渐变：点行右侧「●」让插件待命，再用「启动效果 / 停止效果」或右键设置的全局快捷键控制。";

const juce::Colour labelInk (0xFF6E5C68);
const juce::Colour statusInk (0xFF8A7683);
constexpr int timerHz = 30;
// Counted in timer ticks: 15 ticks at 30 Hz make the slower checks run about twice a second.
constexpr int filePollTicks = 15;
// For this long after a scan starts the refresh button stays disabled and shows the progress;
// afterwards it can be pressed again even if the scan still runs.
constexpr juce::int64 scanButtonLockMs = 60000;
} // namespace

juce::Rectangle<int> VintaroAudioProcessorEditor::sizeForSlots (int numSlots)
{
    // The rack counts for at least 156 px, so chains of up to four slots share one height: 484 +
    // 156 + 44 = 684. Five slots need 5 * 32 = 160 px and give 688.
    return { editorWidth, 484 + juce::jmax (156, 32 * numSlots) + SceneStrip::stripHeight };
}

int VintaroAudioProcessorEditor::rackBandHeight (int numSlots)
{
    const int rows = ChainSlotRowComponent::rowHeight * numSlots;
    // The extra 20 px are the 10 px margins that resized() takes off above and below the rows; 176
    // is the same sum for the 156 px minimum.
    return rows < 156 ? 176 : rows + 20;
}

void VintaroAudioProcessorEditor::setScreenHeightForTests (int userAreaHeight)
{
    // A value of 0 or less switches back to the real display.
    screenHeightForTests = userAreaHeight;
    fitToScreen();
}

int VintaroAudioProcessorEditor::usableScreenHeight() const
{
    if (screenHeightForTests > 0)
        return screenHeightForTests - hostFrameAllowance;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // An editor that is not yet on a screen may match no display, so the primary one is tried
    // next. With no display at all the largest int stands for "no limit", and the natural height
    // wins.
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    return display == nullptr ? std::numeric_limits<int>::max() : display->userArea.getHeight() - hostFrameAllowance;
}

void VintaroAudioProcessorEditor::fitToScreen()
{
    // Never below the size of a short chain: on a screen smaller than that the rack would be
    // gone and the window still too tall.
    const int n = processor.getNumSlots();
    const auto natural = sizeForSlots (n);
    const int height = juce::jmin (natural.getHeight(), juce::jmax (sizeForSlots (0).getHeight(), usableScreenHeight()));
    // The whole shortfall is taken from the rack, and the other areas keep their heights. With 20
    // slots the natural height is 484 + 640 + 44 = 1168; if 900 px are usable, the rack band
    // becomes 268 px lower. It must be set before setSize(), because resized() reads it.
    rackHeight = rackBandHeight (n) - (natural.getHeight() - height);
    setSize (natural.getWidth(), height);
    resized(); // the size may be unchanged, the rows still need their places
}

void VintaroAudioProcessorEditor::useLightDefaultLook()
{
    // Message boxes, tooltips and the framework's own file chooser take the module's default
    // look: light, like the editor, rather than the framework's dark scheme.
    if (auto* v4 = dynamic_cast<juce::LookAndFeel_V4*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        v4->setColourScheme (juce::LookAndFeel_V4::getLightColourScheme());
}

juce::String VintaroAudioProcessorEditor::buildTimeText()
{
    // The compiler fills in both macros when it compiles this source file, so a build that changes
    // other files only may keep the older time.
    return str (UiText::buildTimeHead) + __DATE__ + " " + __TIME__;
}

//============================================================================== construction
VintaroAudioProcessorEditor::VintaroAudioProcessorEditor (VintaroAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // The host puts this editor into a window as soon as it is made, and this module's view
    // of the display was taken when it was loaded, perhaps before any window manager ran.
    WindowManagerAtoms::ensureInterned();
    CjkTypeface::installAsDefault();
    useLightDefaultLook();
    VintaroAudioProcessor::appendEditorTrace ("editor ctor begin");
    setResizable (true, false);

    setUpPicker();
    setUpDiscoveryButtons();
    setUpRampControls();
    setUpMonoButton();
    addAndMakeVisible (rackView);
    rackView.getVerticalScrollBar().setLookAndFeel (&customLookAndFeel);
    setUpHistoryButton();
    addAndMakeVisible (presetControl);
    presetControl.onNotice = [this] (const juce::String& title, const juce::String& text) { showNotice (title, text); };
    // resized() places the strip, so it has to exist before the editor is first given a size. Its
    // buttons take the look from it as their parent and need no registration of their own.
    sceneStrip = std::make_unique<SceneStrip> (processor.getScenes());
    sceneStrip->setLookAndFeel (&customLookAndFeel);
    addAndMakeVisible (*sceneStrip);
    // Each control registered here is unregistered through the same list in the destructor, so a
    // new control that uses the custom look belongs in themedControls().
    for (auto* c : themedControls())
    {
        c->setLookAndFeel (&customLookAndFeel);
        customLookAndFeel.registerAnimated (c);
    }

    headerIcon = juce::Drawable::createFromImageData (headerIconSvg, strlen (headerIconSvg));
    // Listening to nested children as well lets mouseDown() see a press anywhere in the editor,
    // which it needs to close the plug-in tree.
    addMouseListener (this, true);

    // The count is read before the list is filled. A scan that ends in between then still differs
    // from it, and the timer fills the list again.
    lastScanFinishedCount = processor.getScanFinishedCount();
    updatePluginList();
    VintaroAudioProcessor::appendEditorTrace ("editor: after updatePluginList");
    updateHotkeyButtonTexts();
    rebuildChainRack();
    VintaroAudioProcessor::appendEditorTrace ("editor: after rebuildChainRack");
    processor.setMeasuringLoad (true); // the rows' figures; nothing is timed while no one looks
    // Started last, because the callback uses the rows, the labels and the buttons set up above.
    startTimerHz (timerHz);
    VintaroAudioProcessor::appendEditorTrace ("editor ctor end");
}

juce::Array<juce::Component*> VintaroAudioProcessorEditor::themedControls()
{
    return { &refreshButton, &browseButton, &scanPathsButton, &importButton, &skipButton, &blacklistButton,
             &startButton, &stopButton, &fadeInSlider, &fadeOutSlider, &wetDryKnob, &monoButton, &alignButton,
             &pluginPicker, &targetBox, &linkBox, &historyButton };
}

void VintaroAudioProcessorEditor::attachLabel (juce::Label& label, const char* text, juce::Component& owner)
{
    label.setText (str (text), juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, labelInk);
    label.setFont (juce::Font (13.0f));
    // An attached label stays at the left of its owner and moves with it, so the layout code only
    // has to place the owner and leave room there.
    label.attachToComponent (&owner, true);
}

void VintaroAudioProcessorEditor::setUpDiscoveryButtons()
{
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &refreshButton, UiText::refreshList }, { &browseButton, u8"浏览..." }, { &scanPathsButton, u8"管理扫描路径..." },
        { &importButton, u8"效果导入" },        { &skipButton, UiText::skipCurrent }, { &blacklistButton, u8"黑名单..." }
    };
    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (str (text));
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, statusInk);
    addAndMakeVisible (statusLabel);

    importButton.setTooltip (str (u8"选择 Studio One 的效果链存档（.multipreset / .fxchain / .song），把链上的第三方 VST3 按顺序加到当前链尾并恢复各自状态；"
                                  u8"Studio One 原生效果无法在外部加载，会被跳过"));
    // Disabled until updateScanDisplay() sees a scan running; without one there is no current file
    // to skip.
    skipButton.setEnabled (false);
    skipButton.setTooltip (str (u8"扫描卡在某个插件上时点这里：立刻放弃当前这个文件继续往下扫，并把它加入黑名单（之后每轮扫描都直接跳过它，可在\"黑名单...\"里解除）"));
}

void VintaroAudioProcessorEditor::setUpMonoButton()
{
    addAndMakeVisible (monoButton);
    monoButton.addListener (this);
    monoButton.setClickingTogglesState (true);
    // The processor holds the setting, so a newly opened editor takes it from there. No
    // notification is sent, otherwise buttonClicked() would write the same value back.
    monoButton.setToggleState (processor.isMonoProcessing(), juce::dontSendNotification);
    monoButton.setTooltip (str (u8"单声道处理模式：开启后进/出效果链各把信号折叠成单声道（L=R），消除本插件挂在单声道轨道上时宿主立体声↔单声道往返造成的相位抵消（音质发虚变薄）。"
                                u8"立体声轨道上一般无需开启。点击切换以便 A/B 对比"));
    updateMonoButtonText();

    addAndMakeVisible (alignButton);
    alignButton.addListener (this);
    alignButton.setClickingTogglesState (true);
    alignButton.setToggleState (processor.isAligningLatency(), juce::dontSendNotification);
    alignButton.setTooltip (str (u8"延迟对齐：开启后每个插件的干声按该插件的延迟推迟，渐变途中干湿信号逐个采样对齐（不再有梳状滤波的发空声），"
                                 u8"渐出后跳过的插件也保持同样的延迟，输出时间始终与报给宿主的延迟一致。"));
    alignButton.setButtonText (str (alignButton.getToggleState() ? UiText::alignOn : UiText::alignOff));
}

//============================================================================== destruction
VintaroAudioProcessorEditor::~VintaroAudioProcessorEditor()
{
    VintaroAudioProcessor::appendEditorTrace ("editor dtor begin");
    // Stopped first, so no tick can run while the dialogs and rows it uses are being taken down.
    stopTimer();
    processor.setMeasuringLoad (false);
    removeMouseListener (this);
    destroyPluginEditorWindow();
    hotkeyCapture.reset();
    // The strip is deleted before the look and feel, and lets go of it first, as the controls in
    // the loop below do.
    sceneStrip->setLookAndFeel (nullptr);
    sceneStrip.reset();
    scanPathsDialog.reset();
    blacklistDialog.reset();
    macroPanel.reset();
    noticeDialog.reset();
    fileChooser.reset();
    slotRows.clear();

    // Nothing may refer to the look and feel once it goes.
    rackView.getVerticalScrollBar().setLookAndFeel (nullptr);
    for (auto* c : themedControls())
    {
        customLookAndFeel.unregisterAnimated (c);
        c->setLookAndFeel (nullptr);
    }
}

//============================================================================== layout
void VintaroAudioProcessorEditor::layoutHeader()
{
    // The left part of the header: after the icon, clear of the title's underline (200 px
    // wide around the centre).
    constexpr int presetHeight = 24, gapAfterIcon = 6, titleHalfWidth = 100, gapBeforeTitle = 8;
    // The icon is drawn 6 px wider than the header is high, then comes the 6 px gap: with a 28 px
    // header the presets start 28 + 6 + 6 = 40 px from its left edge.
    const int left = headerArea.getX() + headerArea.getHeight() + 6 + gapAfterIcon;
    const int right = headerArea.getCentreX() - titleHalfWidth - gapBeforeTitle;
    // In a narrow header right can fall below left; the width is then held at 0 instead of going
    // negative.
    presetControl.setBounds (juce::Rectangle<int> (left, headerArea.getY(), juce::jmax (0, right - left), headerArea.getHeight())
                                 .withSizeKeepingCentre (juce::jmax (0, right - left), juce::jmin (presetHeight, headerArea.getHeight())));
}

void VintaroAudioProcessorEditor::resized()
{
    // Areas are cut from the outside in, so the order of the calls is the layout. For an empty
    // rack at its natural 684 px: 44 go to the scenes, 40 to the margins, 28 + 6 to the header,
    // 176 to the rack and 10 to the gap, which leaves 380 for the ramp card.
    auto whole = getLocalBounds();
    sceneStrip->setBounds (whole.removeFromBottom (SceneStrip::stripHeight).reduced (20, 0));
    auto area = whole.reduced (20);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    headerArea = area.removeFromTop (28);
    historyButton.setBounds (headerArea.withLeft (headerArea.getRight() - historyButtonSize).withSizeKeepingCentre (historyButtonSize, historyButtonSize));
    area.removeFromTop (6);
    layoutHeader();

    auto band = area.removeFromTop (rackHeight);
    // The rack card is 216 px wide and the picker card starts at 226, which leaves a 10 px gap.
    // The jmin calls keep both inside a band that is narrower than that.
    rackArea = band.withWidth (juce::jmin (216, band.getWidth()));
    rackView.setRowArea (rackArea.reduced (10).withWidth (juce::jmin (196, juce::jmax (0, rackArea.getWidth() - 20))));
    rackView.layoutRows (slotRows);
    pickerCardArea = band.withTrimmedLeft (juce::jmin (226, band.getWidth()));
    layoutPickerCard (pickerCardArea.reduced (10));

    area.removeFromTop (10);
    rampCardArea = area;
    auto inner = rampCardArea.reduced (10);
    // layoutRampCard() returns the height it used, so the footer starts right below the ramp
    // controls.
    inner.removeFromTop (layoutRampCard (inner));
    inner.removeFromTop (6);

    footerNoteArea = inner.removeFromTop (66);
    // The buttons and the build line share the bottom 24 px of the 66 px note area, while the
    // notice is drawn from its top.
    auto footerRow = footerNoteArea.withTrimmedTop (juce::jmax (0, footerNoteArea.getHeight() - 24));
    monoButton.setBounds (footerRow.removeFromLeft (juce::jmin (inner.getWidth(), 120)));
    footerRow.removeFromLeft (8);
    alignButton.setBounds (footerRow.removeFromLeft (juce::jmin (footerRow.getWidth(), 120)));
    footerRow.removeFromLeft (8);
    buildInfoArea = footerRow;

    for (juce::Component* dialog : { (juce::Component*) scanPathsDialog.get(), (juce::Component*) blacklistDialog.get(),
                                     (juce::Component*) noticeDialog.get(), (juce::Component*) hotkeyCapture.get() })
        if (dialog != nullptr)
            dialog->setCentrePosition (getWidth() / 2, getHeight() / 2);
}

//============================================================================== painting
void VintaroAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! firstPaintLogged)
    {
        firstPaintLogged = true;
        VintaroAudioProcessor::appendEditorTrace ("editor first paint");
    }

    // The panel behind the controls changes only with the size and the empty rack; the
    // animated controls repaint small areas of it many times a second.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const bool empty = processor.getNumSlots() == 0;
    // The image is in physical pixels: at a scale of 1.5 an area 600 wide needs 900 pixels. It is
    // drawn again when the scale, the size or the empty state differs, or when refreshFooter() has
    // dropped it.
    if (panelImage.isNull() || panelImageScale != scale || panelImageEmpty != empty
        || panelImage.getWidth() != juce::roundToInt ((float) getWidth() * scale)
        || panelImage.getHeight() != juce::roundToInt ((float) getHeight() * scale))
    {
        // The image has no alpha and is not cleared, which works because paintBackground() fills
        // all of it. The size is at least 1 by 1, since an empty image could not be drawn into.
        panelImage = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                                  juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), false);
        juce::Graphics panel (panelImage);
        panel.addTransform (juce::AffineTransform::scale (scale));
        paintPanel (panel, empty);
        panelImageScale = scale;
        panelImageEmpty = empty;
    }
    // Undoes the scale the image was drawn with, so that one image pixel lands on one screen
    // pixel.
    g.drawImageTransformed (panelImage, juce::AffineTransform::scale (1.0f / scale));
}

void VintaroAudioProcessorEditor::paintPanel (juce::Graphics& g, bool emptyRack)
{
    paintBackground (g);
    paintCard (g, rackArea, juce::Colour (CustomLookAndFeel::pink));
    paintCard (g, pickerCardArea, juce::Colour (CustomLookAndFeel::sky));
    paintCard (g, rampCardArea, juce::Colour (0xFFCBA6E4));
    paintHeader (g);

    if (emptyRack && ! rackArea.isEmpty())
    {
        g.setColour (juce::Colour (0xFFDCC4D0));
        g.setFont (juce::Font (12.0f));
        g.drawText (str (UiText::emptyRack), rackArea, juce::Justification::centred, true);
    }
    // Comes after the cards because the footer text lies on the ramp card.
    paintFooter (g);
}

void VintaroAudioProcessorEditor::paintBackground (juce::Graphics& g) const
{
    const float w = (float) getWidth();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white, 0.0f, juce::Colour (0xFFFFE9F2), (float) getHeight()));
    g.fillAll();

    // Radial glows: each is strongest at (x, y0) and has faded out at y1, so the radius is the
    // difference. The first two reach 260 px from a centre above the window, the third 116 px.
    const struct { juce::uint32 colour; float alpha, x, y0, y1; } glows[] = {
        { CustomLookAndFeel::sky, 0.09f, 0.2f * w, -60.0f, 200.0f },
        { CustomLookAndFeel::rose, 0.08f, 0.8f * w, -60.0f, 200.0f },
        { CustomLookAndFeel::pink, 0.07f, 0.5f * w, 14.0f, 130.0f },
    };
    for (const auto& glow : glows)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (glow.colour).withAlpha (glow.alpha), glow.x, glow.y0,
                                                 juce::Colours::transparentBlack, glow.x, glow.y1, true));
        g.fillRect (getLocalBounds());
    }
}

void VintaroAudioProcessorEditor::paintCard (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent) const
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return;
    const auto r = area.toFloat();
    // The lower edge is 94 % white, which leaves just a hint of the accent colour.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white, r.getY(),
                                                       accent.interpolatedWith (juce::Colours::white, 0.94f), r.getBottom()));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (r.getX() + 10.0f, r.getY() + 1.0f, r.getRight() - 10.0f, r.getY() + 1.0f, 1.0f);
    g.setColour (accent.withAlpha (0.35f));
    // The half-pixel inset puts the 1 px line on whole pixels at normal scale and keeps it inside
    // the card.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, 10.0f, 1.0f);
}

void VintaroAudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    if (headerArea.getWidth() <= 0 || headerArea.getHeight() <= 0)
        return;

    // The icon is 3 px taller than the header on either side: 34 px for a 28 px header, centred on
    // it.
    const int side = headerArea.getHeight() + 6;
    const juce::Rectangle<int> iconBox (headerArea.getX(), headerArea.getY() + headerArea.getHeight() / 2 - side / 2, side, side);
    if (headerIcon != nullptr)
        headerIcon->drawWithin (g, iconBox.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    // The outline is kept per width only, which is enough while resized() gives the header a fixed
    // position and height. If either starts to vary, or the title does, it must be part of this
    // check.
    if (titlePathWidth != headerArea.getWidth())
    {
        // Outlining the glyphs is the costly part: once per header width, not per frame.
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (juce::Font (17.0f, juce::Font::bold), VintaroAudioProcessor::pluginName,
                              (float) headerArea.getX(), (float) headerArea.getY(), (float) headerArea.getWidth(),
                              (float) headerArea.getHeight(), juce::Justification::centred, 1, 0.0f);
        titlePath.clear();
        glyphs.createPath (titlePath);
        titlePathWidth = headerArea.getWidth();
    }

    juce::DropShadow (juce::Colour (CustomLookAndFeel::sky).withAlpha (0.35f), 12, {}).drawForPath (g, titlePath);
    const auto titleBounds = titlePath.getBounds();
    juce::ColourGradient titleFill (juce::Colour (CustomLookAndFeel::sky), titleBounds.getX(), 0.0f,
                                    juce::Colour (CustomLookAndFeel::rose), titleBounds.getRight(), 0.0f, false);
    titleFill.addColour (0.5, juce::Colour (CustomLookAndFeel::pink));
    g.setGradientFill (titleFill);
    g.fillPath (titlePath);

    const float cx = (float) (headerArea.getX() + headerArea.getWidth() / 2);
    // Transparent at both ends, so the 200 px line fades out to the sides; the first colour is
    // reached at 18 %, or 36 px in.
    juce::ColourGradient underline (juce::Colours::transparentBlack, cx - 100.0f, 0.0f, juce::Colours::transparentBlack, cx + 100.0f, 0.0f, false);
    underline.addColour (0.18, juce::Colour (CustomLookAndFeel::sky).withAlpha (0.6f));
    underline.addColour (0.5, juce::Colour (CustomLookAndFeel::pink).withAlpha (0.6f));
    underline.addColour (0.82, juce::Colour (CustomLookAndFeel::rose).withAlpha (0.6f));
    g.setGradientFill (underline);
    g.fillRect (cx - 100.0f, (float) headerArea.getBottom() - 1.0f, 200.0f, 1.0f);
}

void VintaroAudioProcessorEditor::paintFooter (juce::Graphics& g) const
{
    if (! footerNoteArea.isEmpty())
    {
        g.setColour (juce::Colour (0xFF7E6C78));
        g.setFont (juce::Font (13.0f));
        // A minimum scale of 1 keeps the letters at full width, so long text has to wrap, up to
        // four lines.
        g.drawFittedText (str (footerNotice), footerNoteArea, juce::Justification::centredTop, 4, 1.0f);
    }
    if (! buildInfoArea.isEmpty())
    {
        g.setColour (juce::Colour (0xFFA2949E));
        g.setFont (juce::Font (11.0f));
        g.drawText (buildTimeText(), buildInfoArea, juce::Justification::centredLeft, false);
        g.drawText (getTotalLatencyText(), buildInfoArea, juce::Justification::centredRight, false);
    }
}

//============================================================================== input
void VintaroAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Hears presses on nested components too. One on the tree, on the picker or inside the picker
    // belongs to choosing a plug-in and leaves the tree open; any other hides it.
    if (! treeOpen || pluginTree == nullptr || ! pluginTree->isVisible())
        return;
    auto* target = e.eventComponent;
    const bool onPicker = target == pluginTree.get() || target == &pluginPicker || pluginPicker.isParentOf (target);
    if (! onPicker)
    {
        treeOpen = false;
        pluginTree->setVisible (false);
    }
}

void VintaroAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &refreshButton)
        processor.startPluginScan();
    else if (button == &browseButton)
        browseForPlugin();
    else if (button == &scanPathsButton)
        openScanPathsDialog();
    else if (button == &importButton)
        chooseStudioOneFile();
    else if (button == &skipButton)
        skipCurrentScanFile();
    else if (button == &blacklistButton)
        openBlacklistDialog();
    else if (button == &monoButton)
    {
        // The button toggles itself before it reports the click, so its state is already the new
        // setting.
        processor.setMonoProcessing (monoButton.getToggleState());
        updateMonoButtonText();
    }
    else if (button == &alignButton)
    {
        processor.setAlignLatency (alignButton.getToggleState());
        // Updates the button's text and, if the processor already reports another latency, the
        // total in the footer.
        refreshFooter();
    }
    else if (button == &startButton || button == &stopButton)
        processor.triggerRamp (targetSlotIndex, button == &startButton);
}

void VintaroAudioProcessorEditor::skipCurrentScanFile()
{
    // Read before the skip is requested, so the message names the file that was current at the
    // click. An empty path gets a general wording.
    const auto path = processor.getCurrentScanFile();
    processor.requestSkipCurrentPlugin();
    const auto name = path.isEmpty() ? str (UiText::currentFile) : juce::File::createFileWithoutCheckingPath (path).getFileName();
    statusLabel.setText (str (UiText::skipping) + name, juce::dontSendNotification);
}

void VintaroAudioProcessorEditor::updateMonoButtonText()
{
    monoButton.setButtonText (str (monoButton.getToggleState() ? UiText::monoOn : UiText::monoOff));
}

juce::String VintaroAudioProcessorEditor::getTotalLatencyText() const
{
    if (shownLatency <= 0)
        return {};
    // Samples become milliseconds: 960 at 48000 Hz are 20.0 ms. The lower bound of 1 avoids a
    // division by zero while no sample rate is set.
    const double ms = shownLatency * 1000.0 / juce::jmax (1.0, processor.getChainSampleRate());
    return str (UiText::totalLatencyHead) + juce::String (ms, 1) + " ms";
}

void VintaroAudioProcessorEditor::refreshFooter()
{
    // The setting can change without a click here, so the button follows the processor. Setting it
    // without a notification keeps that from being sent back as a click.
    if (monoButton.getToggleState() != processor.isMonoProcessing())
    {
        monoButton.setToggleState (processor.isMonoProcessing(), juce::dontSendNotification);
        updateMonoButtonText();
    }
    alignButton.setToggleState (processor.isAligningLatency(), juce::dontSendNotification);
    alignButton.setButtonText (str (alignButton.getToggleState() ? UiText::alignOn : UiText::alignOff));
    if (const int latency = processor.getLatencySamples(); latency != shownLatency)
    {
        shownLatency = latency;
        panelImage = juce::Image(); // the footer is part of the panel drawn once
        repaint();
    }
}

void VintaroAudioProcessorEditor::updatePluginCountText()
{
    // During a scan the label belongs to updateScanDisplay(), which writes it on each tick; the
    // count would flicker in between.
    if (! processor.isScanning())
        statusLabel.setText (str (UiText::pluginCountHead) + juce::String (processor.getKnownPluginList().getNumTypes())
                                 + str (UiText::pluginCountTail),
                             juce::dontSendNotification);
}

//============================================================================== dialogs
template <typename Dialog>
void VintaroAudioProcessorEditor::openDialog (std::unique_ptr<Dialog>& holder)
{
    // A dialog that is already open is kept, so a repeated request makes no second one.
    if (holder != nullptr)
        return;
    holder = std::make_unique<Dialog> (processor);
    holder->setButtonsLookAndFeel (&customLookAndFeel);
    addAndMakeVisible (*holder);
    holder->setCentrePosition (getWidth() / 2, getHeight() / 2);

    auto* dialog = holder.get();
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    // The holder is captured by reference and must be a member of the editor. That is why the
    // deferred call checks self before it touches holder, and then checks that it still holds the
    // same dialog, so a second close request does nothing.
    holder->onClose = [self, dialog, &holder]
    {
        dialog->exitModalState (0);
        // The dialog's own button handler is still running: delete it afterwards.
        juce::MessageManager::callAsync ([self, dialog, &holder]
        {
            if (self != nullptr && holder.get() == dialog)
                holder.reset();
        });
    };
    holder->enterModalState (true);
}

void VintaroAudioProcessorEditor::openScanPathsDialog() { openDialog (scanPathsDialog); }
void VintaroAudioProcessorEditor::openBlacklistDialog() { openDialog (blacklistDialog); }

void VintaroAudioProcessorEditor::openMacroPanel (int macro)
{
    openDialog (macroPanel);
    // Also runs when the panel was already open, which then switches to the requested macro.
    macroPanel->showMacro (macro);
}

//============================================================================== timer
void VintaroAudioProcessorEditor::timerCallback()
{
    if (++bindingsPollCounter >= filePollTicks)
    {
        bindingsPollCounter = 0;
        // Any difference counts, not just a newer time, so a binding file replaced by an older one
        // is noticed too.
        if (VintaroAudioProcessor::getRampBindingsFile().getLastModificationTime().toMilliseconds() != bindingsFileTime)
            refreshLinkBox();
        // The window may have been put on another screen, or the screen changed.
        const auto natural = sizeForSlots (processor.getNumSlots()).getHeight();
        // The same height rule as in fitToScreen(). The two must agree, or the window would be
        // fitted again on each of these checks.
        if (getHeight() != juce::jmin (natural, juce::jmax (sizeForSlots (0).getHeight(), usableScreenHeight())))
            fitToScreen();
    }
    // Done before the steps below that go through the rows, so they work on rows made for the
    // current chain.
    if (processor.getChainGeneration() != lastChainGeneration)
        rebuildChainRack();
    presetControl.refresh();
    // One notice at a time: while a dialog is up, the report waits in the processor for a later
    // tick.
    if (noticeDialog == nullptr && ! processor.getMissingReport().isEmpty())
        showMissingReport();
    // A save refused for its size happens whenever the host asks, not after anything done here.
    if (noticeDialog == nullptr && processor.getPendingNotice() == str (UiText::stateTooLargeToSave))
    {
        processor.clearPendingNotice();
        showNotice (str (UiText::stateTooLargeTitle), str (UiText::stateTooLargeToSave));
    }
    // A delayed opening: -1 means none is waiting. With a count of 3 the window opens on the third
    // tick. The slot is cleared before the call, so one request opens one window.
    if (pendingEditorSlot >= 0 && --pendingEditorTicks < 1)
    {
        const int slot = pendingEditorSlot;
        pendingEditorSlot = -1;
        openPluginEditorWindow (slot);
    }

    showRampDisplay();
    refreshRows();
    if (++namesPollCounter >= filePollTicks)
    {
        namesPollCounter = 0;
        // The labels are written again only when loadSlotNames() returns true, not on each check.
        if (processor.loadSlotNames())
            for (auto& row : slotRows)
                row->getNameLabel().setText (processor.getSlotDisplayName (row->getSlotIndex()), juce::dontSendNotification);
    }
    updateScanDisplay();
    updateLearnHints();
    refreshFooter();
}

void VintaroAudioProcessorEditor::updateScanDisplay()
{
    const bool scanning = processor.isScanning();
    if (scanning)
    {
        skipButton.setEnabled (true);
        const auto now = juce::Time::currentTimeMillis();
        const bool longScan = now - processor.getScanStartMs() > scanButtonLockMs;
        refreshButton.setButtonText (longScan ? str (UiText::refreshList)
                                              : str (UiText::scanningPercent) + juce::String ((int) (processor.getScanProgress() * 100.0f)) + "%");
        refreshButton.setEnabled (longScan);

        auto status = processor.getScanStatusText();
        // Whole seconds since the scan last showed activity. From 3 the number is shown and from
        // 20 the hint is added as well, so at 25 seconds the status carries both.
        const auto idleSeconds = (now - processor.getLastScanActivityMs()) / 1000;
        if (idleSeconds >= 3)
            status << str (UiText::elapsedOpen) << juce::String (idleSeconds) << " s)";
        if (idleSeconds >= 20)
            status << str (UiText::stuckHint);
        statusLabel.setText (status, juce::dontSendNotification);
    }
    else if (wasScanning)
    {
        refreshButton.setButtonText (str (UiText::refreshList));
        refreshButton.setEnabled (true);
        skipButton.setEnabled (false);
        updatePluginCountText();
    }
    wasScanning = scanning;

    // A changed count also reveals a scan that began and ended between two ticks. While the tree
    // is open the list is left as it is; the stored count stays old, so the update follows on the
    // first tick after the tree closes.
    if (processor.getScanFinishedCount() != lastScanFinishedCount && ! treeOpen)
    {
        lastScanFinishedCount = processor.getScanFinishedCount();
        updatePluginList();
    }
}
