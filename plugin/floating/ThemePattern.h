#pragma once

#include <juce_graphics/juce_graphics.h>

/** The tiled background patterns of the themes (kinds 1 to 11). */
class ThemePattern
{
public:
    static constexpr int numKinds = 11;

    /** Tiles the pattern over the area, clipped to its rounded rectangle; nothing for kind 0
        (or an unknown kind) or a transparent colour. */
    static void draw (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, int kind, juce::Colour colour);

    /** The tile side of a kind (0 when the kind draws nothing). */
    static float tileSize (int kind);
};
