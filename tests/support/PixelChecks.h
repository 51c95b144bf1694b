#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Loose checks of what a screenshot shows: colour families, ink, rendered glyphs. Never a
    byte-for-byte comparison: fonts and anti-aliasing differ between machines. */
namespace PixelChecks
{
struct Ink
{
    int x;
    juce::Colour colour;
};

/** Pixels in area that stand out from its background (its most common colour), by x. */
std::vector<Ink> inkColours (const juce::Image&, juce::Rectangle<int> area);
/** The mean colour of the ink between two fractions of its horizontal extent. */
juce::Colour average (const std::vector<Ink>&, float fromFraction, float toFraction);
juce::Colour darkest (const juce::Image&, juce::Rectangle<int> area);
/** Columns of area that hold ink. */
int countInkColumns (const juce::Image&, juce::Rectangle<int> area);
int distance (juce::Colour, juce::Colour);
/** Mean absolute difference of two same-sized areas, per channel (0 … 255). */
double meanDifference (const juce::Image&, const juce::Image&, juce::Rectangle<int> area);

/** How far an area of a screenshot is from the same area of the reference picture of that
    name kept in the tree (255 when the picture is missing or of another size). */
double differenceFromReference (const juce::Image& shot, const juce::String& name, juce::Rectangle<int> area);

bool isBluish (juce::Colour);
bool isPinkish (juce::Colour);
bool isLilac (juce::Colour);

/** Text drawn black on transparent with the module's default face, 48 × 48. */
juce::Image renderText (const juce::String&);
int inkPixels (const juce::Image&);
int differingPixels (const juce::Image&, const juce::Image&);

/** The first button anywhere below root whose text is text. */
juce::Button* findButton (juce::Component& root, const juce::String& text);
} // namespace PixelChecks
