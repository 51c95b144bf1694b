#pragma once

#include <juce_graphics/juce_graphics.h>

/** One colour theme of the floating window: the colours it uses and its background pattern. */
struct ThemeRow
{
    const char* name;               // UTF-8
    juce::uint32 c0, c1;            // background gradient, top and bottom
    juce::uint32 c2;                // outlines, separators
    juce::uint32 c3;                // control fill
    juce::uint32 c4;                // accent
    juce::uint32 c5;                // secondary text
    juce::uint32 c6;                // primary text
    juce::uint32 c10, c11;          // ramp button off, fully on
    juce::uint32 c14, c15;          // ramp button text off, fully on
    int pattern;                    // 0 none, 1..11
    juce::uint32 c18;               // pattern colour
};

/** The 37 themes, index 0..36. */
class ThemeTable
{
public:
    static constexpr int numThemes = 37;
    static const ThemeRow& row (int index);
    static juce::String name (int index);
};
