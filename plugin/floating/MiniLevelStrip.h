#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Animated coloured bars that follow the recorder's level. Message thread. */
class MiniLevelStrip : public juce::Component
{
public:
    static constexpr int maxBars = 24;
    static constexpr int pitch = 5;
    /** While the level is zero the strip is redrawn on every this many steps only. */
    static constexpr int quietRepaintEvery = 6;

    /** Sets the level (0..1) and advances the animation by one step. */
    void advance (float newLevel);
    float getLevel() const noexcept { return level; }

    static int numBarsFor (int width) { return width < pitch ? 0 : juce::jmin (maxBars, width / pitch); }

    void paint (juce::Graphics&) override;

private:
    float level = 0.0f;
    int step = 0;
};
