#include "MiniLevelStrip.h"

#include "RecorderDisplaySettings.h"

#include <cmath>

void MiniLevelStrip::advance (float newLevel)
{
    const float previous = level;
    level = juce::jlimit (0.0f, 1.0f, newLevel);
    ++step;
    // Silent bars are dots whose colours drift slowly: every sixth step is enough for them,
    // and the window behind them is not redrawn sixty times a second for nothing.
    if (level > 0.0005f || previous > 0.0005f || step % quietRepaintEvery == 0)
        repaint();
}

void MiniLevelStrip::paint (juce::Graphics& g)
{
    const int count = numBarsFor (getWidth());
    if (count == 0 || getHeight() <= 0)
        return;
    const float hue = juce::Colour (RecorderDisplaySettings::get().currentTheme().c4).getHue();
    const float left = (getWidth() - (count * pitch - 2)) / 2.0f;
    const float cy = getHeight() / 2.0f;
    for (int i = 0; i < count; ++i)
    {
        const float fi = (float) i;
        const float wave = std::sin ((((i * 7) % 5) * 0.037f + 0.11f) * (float) step + fi * 1.7f) * 0.5f + 0.5f;
        float h = hue + fi * 0.035f + (float) step * 0.004f;
        h -= std::floor (h);
        g.setColour (juce::Colour::fromHSV (h, 0.72f, 0.95f, wave * 0.55f + 0.4f));
        const float half = juce::jmax (0.75f, (wave * 0.65f + 0.35f) * level * getHeight() * 0.5f);
        g.fillRoundedRectangle (left + (float) (i * pitch), cy - half, 3.0f, 2.0f * half, 1.5f);
    }
}
