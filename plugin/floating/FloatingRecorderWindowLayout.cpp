// The floating window's sizes, places and the layout of its children.
#include "DisplaySettingsPopup.h"
#include "FloatingRecorderWindow.h"
#include "RecorderDisplaySettings.h"

namespace
{
/** A w × h box centred horizontally in area at y. */
juce::Rectangle<int> centredAt (juce::Rectangle<int> area, int y, int w, int h)
{
    // An odd remainder puts the spare pixel on the right, and a box wider than the area overhangs
    // it on both sides.
    return { area.getX() + (area.getWidth() - w) / 2, y, w, h };
}
} // namespace

// The ramp strip lengthens a column and widens a bar. The scene row is not counted here;
// updateSize() adds its depth afterwards. The fixed numbers have to agree with panelBoundsFor()
// and the two layout methods, which divide up the same pixels.
juce::Point<int> FloatingRecorderWindow::sizeFor (bool vertical, bool collapsed, bool settingsOpen, int numRamps)
{
    const int strip = RampButtonSet::stripLength (numRamps, vertical);
    if (vertical)
    {
        const int width = settingsOpen ? 210 : 64;
        if (collapsed)
            return { width, strip + 204 };
        return { width, strip + (settingsOpen ? 564 : 364) };
    }
    if (collapsed)
        return { strip + 263, 46 };
    return { strip + 499, settingsOpen ? 376 : 200 };
}

// Expects the size of the body, without the scene row. What is kept free before the panel (20
// above, 39 to the left) holds levelA, and the strip's length at the far end is left to the ramps.
// A collapsed bar gets strip + 263 - 39 - strip = 224 pixels whatever the number of ramps.
juce::Rectangle<int> FloatingRecorderWindow::panelBoundsFor (juce::Point<int> size, bool vertical, bool settingsOpen, int numRamps)
{
    const int strip = RampButtonSet::stripLength (numRamps, vertical);
    if (vertical)
    {
        const int height = juce::jmax (0, size.y - 20 - strip);
        return settingsOpen ? juce::Rectangle<int> (0, 20, size.x, height) : juce::Rectangle<int> ((size.x - 46) / 2, 20, 46, height);
    }
    return { 39, 0, juce::jmax (0, size.x - 39 - strip), size.y };
}

juce::Rectangle<int> FloatingRecorderWindow::bodyBounds() const
{
    // Uses the stored depth rather than sceneExtent(), so the layout matches the height the window
    // was really given even when the settings have changed since.
    return getLocalBounds().withTrimmedBottom (shownSceneExtent);
}

int FloatingRecorderWindow::sceneExtent() const
{
    const bool show = RecorderDisplaySettings::get().getValues().showScenes;
    return show ? SceneButtonRow::extentFor (sceneRow.size(), vertical) : 0;
}

void FloatingRecorderWindow::updateScenes()
{
    // Refreshing comes first because sceneExtent() works from the row's current size.
    const bool changed = sceneRow.refresh();
    const int extent = sceneExtent();
    sceneRow.setVisible (extent > 0);
    if (extent != shownSceneExtent)
    {
        // Has to be stored before the calls below: updateSize() and bodyBounds() both read it.
        shownSceneExtent = extent;
        updateSize();
        resized();
        repaint();
    }
    else if (changed)
    {
        resized();
    }
}

void FloatingRecorderWindow::updateSize()
{
    auto size = sizeFor (vertical, collapsed, settingsOpen, rampSet.size());
    size.y += shownSceneExtent;
    const auto old = getBounds();
    // Only the left and bottom edges move. A column with its right edge at 1064 goes from x = 1000
    // to x = 854 when the settings widen it from 64 to 210.
    setBounds (old.getRight() - size.x, old.getY(), size.x, size.y);
}

// The whole display area decides which display is meant, but the area without taskbars and docks
// is returned. A point on no display falls back to the primary one, and the result is empty when
// there is none.
juce::Rectangle<int> FloatingRecorderWindow::userAreaOfDisplayAt (juce::Point<int> point) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    for (const auto& d : displays.displays)
        if (d.totalArea.contains (point))
            return d.userArea;
    if (const auto* main = displays.getPrimaryDisplay())
        return main->userArea;
    return {};
}

void FloatingRecorderWindow::placeInitially()
{
    const auto area = userAreaOfDisplayAt (getScreenBounds().getCentre());
    if (area.isEmpty())
        return;
    // A column as tall as the area or taller starts at its top edge, since centring would push its
    // upper end out of view. With an area 1040 high from y = 0, a column of 564 lands at 520 - 282
    // = 238.
    if (vertical)
        setTopLeftPosition (area.getRight() - getWidth(),
                            getHeight() < area.getHeight() ? area.getY() + area.getHeight() / 2 - getHeight() / 2 : area.getY());
    else
        setTopLeftPosition (area.getX() + area.getWidth() / 2 - getWidth() / 2, area.getY() + 16);
}

void FloatingRecorderWindow::placePopup()
{
    const auto button = displayToggle.getScreenBounds();
    const auto area = userAreaOfDisplayAt (button.getCentre());
    const int width = displayPopup->getWidth() > 0 ? displayPopup->getWidth() : DisplaySettingsPopup::popupWidth;
    // Keeps 8 pixels free at both sides, the left one winning if the popup is too wide. On an area
    // from 0 to 1920, a button at 1890 and a popup 300 wide give x = 1612.
    const int x = juce::jmax (area.getX() + 8, juce::jmin (button.getX(), area.getRight() - width - 8));
    displayPopup->setTopLeftPosition (x, button.getBottom() + 6);
}

void FloatingRecorderWindow::relayout()
{
    rampSet.markUnplaced();
    shownSceneExtent = sceneExtent(); // the row's depth follows the orientation
    updateSize();
    resized();
    // Needs the new size, so it follows updateSize(). A position the user dragged the window to is
    // given up here.
    placeInitially();
    repaint();
    if (displayPopup->isVisible())
    {
        // The popup hangs from the display button, so it can only be placed once the button and
        // the window have moved.
        placePopup();
        displayPopup->refresh();
    }
}

void FloatingRecorderWindow::rebuildRamps()
{
    const int before = rampSet.size();
    if (! rampSet.rebuild())
        return;
    if (rampSet.size() != before)
    {
        updateSize();
        // JUCE calls resized() from setBounds() only when the size differs; the direct call lays
        // the children out in either case.
        resized();
    }
    else
    {
        rampSet.place (bodyBounds(), vertical, false);
    }
    repaint();
}

void FloatingRecorderWindow::resized()
{
    const auto body = bodyBounds();
    sceneRow.setBounds (getLocalBounds().withTop (body.getBottom()));
    sceneRow.setVertical (vertical);
    const auto panel = panelBoundsFor ({ body.getWidth(), body.getHeight() }, vertical, settingsOpen, rampSet.size());
    // The waveform shows only in an expanded bar; levelB takes its place in the other three
    // layouts, so exactly one of the two is visible.
    wave.setVisible (! vertical && ! collapsed);
    levelB.setVisible (vertical || collapsed);
    levelA.setBounds (vertical ? juce::Rectangle<int> ((body.getWidth() - 46) / 2, 5, 46, 10) : juce::Rectangle<int> (8, 5, 26, body.getHeight() - 10));
    rampSet.place (body, vertical, true);

    juce::Rectangle<int> inner;
    if (vertical)
    {
        inner = panel.withTrimmedTop (4).withTrimmedBottom (4);
        if (settingsOpen)
            inner = inner.reduced (8, 0);
    }
    else
    {
        inner = panel.reduced (12);
    }
    settings->setVerticalLayout (vertical);
    if (collapsed)
        layoutCollapsed (inner);
    else
        layoutExpanded (inner);
}

// Places only the controls listed here; the waveform, the settings button and the other transport
// buttons keep their old bounds.
void FloatingRecorderWindow::layoutCollapsed (juce::Rectangle<int> in)
{
    const int x0 = in.getX(), y0 = in.getY(), w = in.getWidth(), h = in.getHeight();
    auto& record = transport (RoundTransportButton::record);
    if (! vertical)
    {
        const int cy = in.getCentreY();
        displayToggle.setBounds (x0, cy - 12, 24, 24);
        record.setBounds (x0 + 30, cy - 15, 30, 30);
        clockLabel.setBounds (x0 + 68, y0, 44, h);
        // The 150 is 120 before the strip plus a gap of 6 and the 24 wide toggle. An inner width
        // of 200 leaves 50 for the levels.
        levelB.setBounds (x0 + 120, y0, juce::jmax (0, w - 150), h);
        collapseToggle.setBounds (x0 + w - 24, cy - 12, 24, 24);
        return;
    }
    record.setBounds (centredAt (in, y0, 40, 40));
    clockLabel.setBounds (x0, y0 + 46, w, 18);
    collapseToggle.setBounds (centredAt (in, in.getBottom() - 22, 22, 22));
    displayToggle.setBounds (centredAt (in, collapseToggle.getY() - 4 - 22, 22, 22));
    // The 124 is 70 above the strip, 48 for the two lower buttons with their gap, and 6 between.
    // An inner height of 176 leaves 52.
    levelB.setBounds (x0, y0 + 70, w, juce::jmax (0, h - 124));
}

void FloatingRecorderWindow::layoutExpanded (juce::Rectangle<int> in)
{
    const int settingsRows = vertical ? 188 : 176;
    // Height of the header buttons with the gap below: 22 + 4 + 22 + 6 in a column, 24 + 6 in a
    // bar.
    const int top = vertical ? 54 : 30;
    if (vertical)
    {
        settingsToggle.setBounds (centredAt (in, in.getY(), 22, 22));
        collapseToggle.setBounds (centredAt (in, in.getY() + 26, 22, 22));
    }
    else
    {
        collapseToggle.setBounds (in.getRight() - 24, in.getY(), 24, 24);
        settingsToggle.setBounds (collapseToggle.getX() - 6 - 24, in.getY(), 24, 24);
    }
    auto rest = in.withTrimmedTop (juce::jmin (top, in.getHeight()));
    juce::Rectangle<int> recorderArea = rest;
    if (settingsOpen)
    {
        // The settings are served first, from the bottom; when height is short the recorder area
        // shrinks, down to nothing.
        const int settingsHeight = juce::jmin (rest.getHeight(), settingsRows);
        settings->setBounds (rest.withTop (rest.getBottom() - settingsHeight));
        recorderArea = rest.withBottom (juce::jmax (rest.getY(), rest.getBottom() - settingsHeight - 8));
    }

    if (! vertical)
    {
        const int rowHeight = juce::jmin (recorderArea.getHeight(), 36);
        auto row = recorderArea.removeFromBottom (rowHeight);
        displayToggle.setBounds (row.removeFromLeft (26));
        row.removeFromLeft (6);
        const RoundTransportButton::Kind order[] = { RoundTransportButton::record, RoundTransportButton::play,
                                                     RoundTransportButton::pause, RoundTransportButton::stop };
        for (int i = 0; i < 4; ++i)
        {
            transport (order[i]).setBounds (row.removeFromLeft (36));
            row.removeFromLeft (i < 3 ? 8 : 12);
        }
        // The clock takes what the buttons leave: of a 436 wide row, 32 go to the display button
        // and 180 to the transport, leaving 224.
        clockLabel.setBounds (row);
        wave.setBounds (recorderArea);
        return;
    }

    // A column is filled from the bottom up, each removal moving the edge for the next item, so
    // the order of these steps is the order on screen reversed.
    auto area = recorderArea;
    displayToggle.setBounds (centredAt (area, area.getBottom() - 22, 22, 22));
    area.removeFromBottom (22 + 6);
    clockLabel.setBounds (area.removeFromBottom (18));
    area.removeFromBottom (8);
    const RoundTransportButton::Kind bottomUp[] = { RoundTransportButton::stop, RoundTransportButton::pause,
                                                    RoundTransportButton::play, RoundTransportButton::record };
    for (int i = 0; i < 4; ++i)
    {
        transport (bottomUp[i]).setBounds (centredAt (area, area.getBottom() - 34, 34, 34));
        area.removeFromBottom (34 + (i < 3 ? 6 : 0));
    }
    // The levels absorb all slack: with the settings closed, 282 - 28 - 18 - 8 - 154 leaves 74
    // pixels.
    levelB.setBounds (area);
}
