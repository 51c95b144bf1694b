// The floating window's timer: the display settings poll, the full-screen check, the ramp
// buttons' movement and levels, and the recorder status.
#include "DisplaySettingsPopup.h"
#include "FloatingRecorderWindow.h"
#include "ForegroundWindow.h"
#include "RecorderDisplaySettings.h"
#include "plugin/recorder/RecorderEngine.h"

namespace
{
/** Timer ticks between two readings of the scene directory: four a second. */
constexpr int sceneTicks = 15;
} // namespace

// The poll runs first, so the scenes, the ramps and the status of the same tick already see the
// new settings and layout.
void FloatingRecorderWindow::timerCallback()
{
    // Thirty ticks are half a second at 60 Hz.
    if (++settingsTicks >= 30)
    {
        settingsTicks = 0;
        pollDisplaySettings();
    }
    // The counter advances only with priority 2, thanks to the short circuit, and then checks
    // every sixth tick.
    if (appliedPriority == 2 && ++fullscreenTicks >= 6)
    {
        fullscreenTicks = 0;
        checkFullscreen();
    }
    // The settings counter runs from 0 to 29, so this is true at 0 and 15. A sceneTicks that does
    // not divide 30 would make the spacing uneven.
    if (settingsTicks % sceneTicks == 0)
        updateScenes();
    const auto moved = rampSet.animate (bodyBounds(), vertical);
    if (! moved.isEmpty())
        repaint (moved);
    const auto levels = rampSet.updateLevels();
    if (! levels.isEmpty())
        repaint (levels);
    updateStatus();
}

void FloatingRecorderWindow::bringBackIfOffScreen()
{
    // A display unplugged (or a resolution changed) while the window sat on it.
    const auto centre = getScreenBounds().getCentre();
    // Only the centre counts: a window partly over an edge stays where the user left it.
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        if (d.totalArea.contains (centre))
            return;
    placeInitially();
}

// Compares the loaded values with the applied ones and acts on differences only, so an unchanged
// poll costs no relayout.
void FloatingRecorderWindow::pollDisplaySettings()
{
    bringBackIfOffScreen();
    auto& display = RecorderDisplaySettings::get();
    display.loadDisplaySettings();
    rebuildRamps();
    if (displayPopup->isVisible())
        displayPopup->refresh();

    const auto values = display.getValues();
    // Compared after limiting, so a stored 10 counts as 30.
    if (juce::jlimit (30, 100, values.bgOpacity) != appliedBgOpacity || juce::jlimit (30, 100, values.textOpacity) != appliedTextOpacity)
    {
        applyOpacity();
        if (displayPopup->isVisible())
            displayPopup->refresh();
    }
    if (values.theme != appliedTheme)
    {
        appliedTheme = values.theme;
        display.applyTheme (values.theme);
        applyTextColours();
        if (displayPopup->isVisible())
            displayPopup->refresh();
        repaint();
    }
    if (values.vertical != vertical)
    {
        // Set before relayout(), whose size, layout and placement all read it.
        vertical = values.vertical;
        relayout();
    }
    if (values.priority != appliedPriority)
    {
        appliedPriority = values.priority;
        applyPriority();
        if (displayPopup->isVisible())
            displayPopup->refresh();
    }
}

void FloatingRecorderWindow::applyPriority()
{
    const int p = RecorderDisplaySettings::get().getValues().priority;
    // Values outside 0..2 are limited. Only 1 lets other windows cover this one; 0 and 2 stay on
    // top, and 2 also hides for full-screen windows.
    appliedPriority = p < 0 ? 0 : juce::jmin (p, 2);
    setAlwaysOnTop (appliedPriority != 1);
    if (appliedPriority == 2)
    {
        checkFullscreen();
        return;
    }
    // Outside priority 2 the timer no longer calls checkFullscreen(), so a window hidden by it has
    // to be shown again here.
    if (hiddenByFullscreen)
    {
        hiddenByFullscreen = false;
        setVisible (true);
    }
}

void FloatingRecorderWindow::checkFullscreen()
{
    const auto info = ForegroundWindow::read();
    // This window itself in front is never a reason to hide.
    const bool full = ForegroundWindow::isFullScreen (info) && ! (isOnDesktop() && info.bounds == getScreenBounds());
    // Visible and full-screen being equal means the state is wrong: both true hides the window,
    // both false shows it. The timer keeps running while the window is hidden, which is how it
    // comes back.
    if (isVisible() == full)
        setVisible (! full);
    hiddenByFullscreen = full;
}

void FloatingRecorderWindow::updateStatus()
{
    const int state = engine.getPlayState();
    const double duration = engine.getDurationSeconds();
    const double position = engine.getDisplaySeconds();

    const double progress = duration > 0.0 ? juce::jlimit (0.0, 1.0, position / duration) : 0.0;
    if (std::abs (progress - wave.getProgress()) >= 1.0e-6)
        wave.setProgress (progress);

    // The peaks are copied only when there are more or fewer of them: a long recording holds
    // hundreds of thousands.
    const int n = engine.getPeakCount();
    // Starting from -1, the first tick copies even when there are no peaks.
    if (n != lastPeakCount)
    {
        lastPeakCount = n;
        peaks = engine.getPeaks();
        wave.setPeaks (peaks);
    }

    const int held = (int) peaks.size();
    float level = 0.0f;
    if (held > 0 && state == RecorderEngine::recording)
        level = peaks.back();
    else if (held > 0 && state == RecorderEngine::playing && duration / held > 0.0)
        level = peaks[(size_t) juce::jlimit (0, held - 1, (int) (position / (duration / held)))];
    // Rises fast and falls slowly: a jump from 0 to 1 shows 0.3, then 0.51, while a drop from 1 to
    // 0 shows 0.93 first. The factors apply per tick, so changing the timer's rate changes the
    // speed. When idle or paused the level fades to zero.
    smoothedLevel += (level - smoothedLevel) * (level > smoothedLevel ? 0.3f : 0.07f);
    const float shown = juce::jlimit (0.0f, 1.0f, smoothedLevel);
    levelA.advance (shown);
    // Both strips advance even if one is hidden, so they stay in step when the layout switches.
    levelB.advance (shown);

    clockLabel.setText (clockText (position), juce::dontSendNotification);
    transport (RoundTransportButton::record).setToggleState (state == RecorderEngine::recording, juce::dontSendNotification);
    transport (RoundTransportButton::play).setToggleState (state == RecorderEngine::playing, juce::dontSendNotification);
    transport (RoundTransportButton::pause).setToggleState (state == RecorderEngine::paused, juce::dontSendNotification);

    // Asking the disk whether the last file exists is left to the settings poll's pace.
    if (settingsTicks == 0)
    {
        const auto lastFile = engine.getLastRecordingFile();
        lastFileExists = lastFile.isNotEmpty() && juce::File (lastFile).existsAsFile();
    }
    // Stays enabled while recording even if the last source disappears.
    transport (RoundTransportButton::record).setEnabled (engine.hasAnySource() || state == RecorderEngine::recording);
    // A last file on disk is enough to enable play while the duration is still zero.
    transport (RoundTransportButton::play).setEnabled (duration > 0.0 || lastFileExists || state == RecorderEngine::playing
                                                      || state == RecorderEngine::paused);
    transport (RoundTransportButton::pause).setEnabled (state == RecorderEngine::playing);
    transport (RoundTransportButton::stop).setEnabled (state != RecorderEngine::idle);
}
