/*
 * Mirrors the scene directory as buttons and turns a click into a recall. A refresh takes a new
 * snapshot, rebuilds the buttons if their identity or text differs, then brings the lit states up
 * to date; rebuilding also colours and lays them out. The snapshot and the button array keep the
 * same order and length, so one index serves both. Layout and extent calculation rely on the same
 * pitch and gaps and must change together.
 */
#include "SceneButtonRow.h"

#include "RecorderDisplaySettings.h"

SceneButtonRow::SceneButtonRow()
{
    // Clicks between the buttons fall through to whatever lies behind, while the buttons still get
    // theirs.
    setInterceptsMouseClicks (false, true);
}

SceneButtonRow::~SceneButtonRow() = default;

int SceneButtonRow::extentFor (int numButtons, bool isVertical)
{
    if (numButtons <= 0)
        return 0;
    // Three buttons in a column need 26 * 3 + 2 * 4 = 86; resized takes 4 off each end, which
    // leaves exactly three pitches.
    return isVertical ? columnPitch * numButtons + 2 * gap : rowHeight + gap;
}

void SceneButtonRow::setVertical (bool shouldBeVertical)
{
    vertical = shouldBeVertical;
    resized();
}

bool SceneButtonRow::refresh()
{
    std::vector<Shown> now;
    const auto instances = SceneDirectory::entries();
    for (size_t i = 0; i < instances.size(); ++i)
        for (const auto& scene : instances[i].scenes)
        {
            // With several instances the row says whose scene a button is.
            const auto text = instances.size() > 1 ? juce::String ((int) i + 1) + "·" + scene.name : scene.name;
            now.push_back ({ instances[i].instUid, scene.number, text, instances[i].recalled == scene.number });
        }

    // Equality leaves out the lit flag, so a recall alone keeps the existing buttons and only
    // toggles them below.
    const bool changed = now != shown;
    shown = std::move (now);
    if (changed)
        rebuildButtons();
    for (size_t i = 0; i < shown.size(); ++i)
        if (buttons[(int) i]->getToggleState() != shown[i].lit)
            buttons[(int) i]->setToggleState (shown[i].lit, juce::dontSendNotification);
    return changed;
}

void SceneButtonRow::rebuildButtons()
{
    buttons.clear();
    for (const auto& s : shown)
    {
        auto* b = buttons.add (new juce::TextButton (s.text));
        b->setWantsKeyboardFocus (false);
        b->setMouseClickGrabsKeyboardFocus (false);
        b->setTooltip (s.text);
        // Both numbers are captured by value because shown is replaced on every refresh.
        b->onClick = [instUid = s.instUid, number = s.number] { SceneDirectory::recall (instUid, number); };
        addAndMakeVisible (b);
    }
    applyColours();
    resized();
}

void SceneButtonRow::applyColours()
{
    const auto& t = RecorderDisplaySettings::get().currentTheme();
    for (auto* b : buttons)
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (t.c3));
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (t.c4));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (t.c6));
        b->setColour (juce::TextButton::textColourOnId, juce::Colour (t.c6));
    }
}

void SceneButtonRow::resized()
{
    auto area = getLocalBounds().reduced (gap, 0).withTrimmedBottom (gap);
    const int n = buttons.size();
    if (n == 0)
        return;
    if (vertical)
    {
        area.removeFromTop (gap);
        for (auto* b : buttons)
            b->setBounds (area.removeFromTop (columnPitch).withTrimmedBottom (gap));
        return;
    }
    // At 300 wide, four buttons get (292 - 12) / 4 = 70 each; two would get 144 and are held to
    // 84, centred as a block.
    const int width = juce::jmin (maxButtonWidth, (area.getWidth() - gap * (n - 1)) / n);
    area = area.withSizeKeepingCentre (width * n + gap * (n - 1), area.getHeight());
    for (auto* b : buttons)
    {
        b->setBounds (area.removeFromLeft (width));
        area.removeFromLeft (gap);
    }
}

void SceneButtonRow::paint (juce::Graphics& g)
{
    const auto& t = RecorderDisplaySettings::get().currentTheme();
    const auto r = getLocalBounds().toFloat().withTrimmedBottom ((float) gap / 2.0f);
    g.setColour (juce::Colour (t.c1).withMultipliedAlpha (RecorderDisplaySettings::get().getBgAlpha()));
    g.fillRoundedRectangle (r, 8.0f);
}
