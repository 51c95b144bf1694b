#pragma once

#include "MiniLevelStrip.h"
#include "RampButtonSet.h"
#include "RecorderWaveform.h"
#include "RecordingSettingsPanel.h"
#include "RoundTransportButton.h"
#include "SceneButtonRow.h"
#include "plugin/triggers/RampChannel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DisplaySettingsPopup;
class RecorderEngine;

/** The small borderless window that floats above other applications in the process that owns
    the recorder: a strip of ramp buttons (every instance of the session), the recorder panel
    (record, play, pause, stop, clock, levels, waveform, recording settings) and, below them, a
    row of the scenes of this process's instances (SceneButtonRow). Horizontal bar or
    vertical column, collapsed or expanded; with priority 2 it hides while a full-screen window
    is in front.

    Message thread only; the engine and the ramp channel are read through their own
    thread-safe operations. */
class FloatingRecorderWindow : public juce::Component,
                               private juce::Button::Listener,
                               private juce::Timer
{
public:
    static constexpr int timerHz = 60;

    explicit FloatingRecorderWindow (RecorderEngine& engine);
    ~FloatingRecorderWindow() override;

    /** The size rule: the window's size for an orientation, state and number of ramp buttons. */
    static juce::Point<int> sizeFor (bool vertical, bool collapsed, bool settingsOpen, int numRamps);
    /** Where the recorder panel lies in a window of this size. */
    static juce::Rectangle<int> panelBoundsFor (juce::Point<int> size, bool vertical, bool settingsOpen, int numRamps);

    /** Puts the window at its place on the display it is on (or the main one): a column at the
        right edge, centred vertically, or a bar centred near the top. */
    void placeInitially();
    /** Applies the size rule, keeping the right edge where it is. */
    void updateSize();
    void applyPriority();
    void checkFullscreen();
    /** Everything that depends on the orientation, after it changed. */
    void relayout();
    /** Rebuilds the ramp buttons; resizes when their number changed. */
    void rebuildRamps();
    /** Reads the scenes of this process's instances; resizes when the row's depth changed. */
    void updateScenes();
    SceneButtonRow& scenes() noexcept { return sceneRow; }
    /** The window without the scene row below it: where everything else is laid out. */
    juce::Rectangle<int> bodyBounds() const;

    /** The display-settings opacities and text colours applied to the window. */
    void applyOpacity();
    void applyTextColours();

    bool isCollapsed() const noexcept { return collapsed; }
    bool isSettingsOpen() const noexcept { return settingsOpen; }
    bool isHiddenByFullscreen() const noexcept { return hiddenByFullscreen; }
    bool isVerticalLayout() const noexcept { return vertical; }
    RampButtonSet& ramps() noexcept { return rampSet; }
    RoundTransportButton& transport (RoundTransportButton::Kind kind) { return *transportButtons[(int) kind]; }
    juce::TextButton& collapseButton() { return collapseToggle; }
    juce::TextButton& settingsButton() { return settingsToggle; }
    juce::TextButton& displayButton() { return displayToggle; }
    juce::Label& clock() { return clockLabel; }
    RecorderWaveform& waveform() { return wave; }
    RecordingSettingsPanel& settingsPanel() { return *settings; }
    DisplaySettingsPopup& popup() { return *displayPopup; }
    /** Places the popup below "⚙" on the display under it. */
    void placePopup();

    /** "%02d:%02d" of whole minutes (not wrapping at 60) and seconds. */
    static juce::String clockText (double seconds);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    RecorderEngine& engine;
    RampChannel channel;
    RampButtonSet rampSet;
    SceneButtonRow sceneRow;
    int shownSceneExtent = 0;
    bool collapsed = true, settingsOpen = false;
    RecorderWaveform wave;
    MiniLevelStrip levelA, levelB;
    juce::OwnedArray<RoundTransportButton> transportButtons;
    juce::Label clockLabel;
    juce::TextButton collapseToggle, settingsToggle, displayToggle;
    std::unique_ptr<RecordingSettingsPanel> settings;
    std::unique_ptr<DisplaySettingsPopup> displayPopup;
    std::unique_ptr<juce::AlertWindow> renameDialog;

    int appliedTheme = -1, appliedBgOpacity = 100, appliedTextOpacity = 100, appliedPriority = 0;
    bool vertical = false;
    bool hiddenByFullscreen = false;
    int settingsTicks = 0, fullscreenTicks = 0;
    int lastPeakCount = -1;
    bool lastFileExists = false;
    std::vector<float> peaks;
    float smoothedLevel = 0.0f;
    juce::ComponentDragger dragger;
    bool dragging = false;

    /** What the panel image was drawn for. */
    struct PanelKey
    {
        juce::Rectangle<int> bounds;
        const void* theme = nullptr;
        float bgAlpha = 0.0f, scale = 0.0f;
        int windowHeight = 0;
        bool operator== (const PanelKey& o) const
        {
            return bounds == o.bounds && theme == o.theme && bgAlpha == o.bgAlpha && scale == o.scale && windowHeight == o.windowHeight;
        }
    };
    juce::Image panelImage;
    PanelKey panelKey;

    void paintPanel (juce::Graphics&, juce::Rectangle<float> panel) const;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void pollDisplaySettings();
    void bringBackIfOffScreen();
    void updateStatus();
    void layoutCollapsed (juce::Rectangle<int> inner);
    void layoutExpanded (juce::Rectangle<int> inner);
    void setPanelVisibility();
    /** The scene row's depth as the display settings and the scenes want it now. */
    int sceneExtent() const;
    void openRenameDialog (const juce::String& key);
    juce::Rectangle<int> userAreaOfDisplayAt (juce::Point<int> point) const;
};
