/*
 * Judges pictures by their pixels: which ones stand out from the most frequent colour, which
 * colour family a colour belongs to, and how far two pictures are apart. The ink searches clip the
 * area to the picture, find its background, and let distance decide what counts as ink. The list
 * from inkColours goes on to average, which relies on its left-to-right order. The glyph checks
 * look at alpha alone, so they need pictures drawn on a transparent ground, as renderText makes
 * them.
 */
#include "PixelChecks.h"

#include <map>

namespace PixelChecks
{
namespace
{
// Counts exact ARGB values, so nearly equal shades compete with each other. On a tie the lowest
// value wins, because the map is walked in ascending order and an equal count does not replace the
// earlier one. An empty area gives transparent black.
juce::Colour background (const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 best = 0;
    int most = -1;
    for (const auto& [argb, n] : counts)
        if (n > most)
            std::tie (best, most) = std::tie (argb, n);
    return juce::Colour (best);
}
} // namespace

// Sums the three channel differences, giving 0 to 765, and ignores alpha.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

std::vector<Ink> inkColours (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    const auto base = background (image, area);
    std::vector<Ink> ink;
    // Columns form the outer loop so that the ink comes out sorted by x, as average needs. The
    // threshold is a channel sum: a pixel 30 off on each channel reaches 90 and still counts as
    // background.
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (distance (image.getPixelAt (x, y), base) > 90)
                ink.push_back ({ x, image.getPixelAt (x, y) });
    return ink;
}

// Both ends of the range are included: with ink from x 10 to x 30, the fractions 0 to 0.5 take x
// 10 to 20. When nothing falls in the range the result is transparent black.
juce::Colour average (const std::vector<Ink>& ink, float fromFraction, float toFraction)
{
    if (ink.empty())
        return {};
    const float left = (float) ink.front().x, width = (float) (ink.back().x - ink.front().x);
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (const auto& i : ink)
    {
        // Ink in a single column has no width, so it is placed at fraction 0 instead of dividing
        // by zero.
        const float f = width > 0 ? ((float) i.x - left) / width : 0.0f;
        if (f < fromFraction || f > toFraction)
            continue;
        r += i.colour.getRed();
        g += i.colour.getGreen();
        b += i.colour.getBlue();
        ++n;
    }
    return n == 0 ? juce::Colour() : juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

juce::Colour darkest (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    // White is also the answer for an empty area.
    juce::Colour result = juce::Colours::white;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getPerceivedBrightness() < result.getPerceivedBrightness())
                result = image.getPixelAt (x, y);
    return result;
}

// The threshold is lower than the one in inkColours, so fainter strokes count here too.
int countInkColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    const auto base = background (image, area);
    int columns = 0;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (distance (image.getPixelAt (x, y), base) > 24)
            {
                ++columns;
                break;
            }
    return columns;
}

double meanDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    double total = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            total += distance (a.getPixelAt (x, y), b.getPixelAt (x, y)) / 3.0;
    // Areas without overlap count as wholly different, which also avoids dividing by zero.
    return area.isEmpty() ? 255.0 : total / (double) (area.getWidth() * area.getHeight());
}

double differenceFromReference (const juce::Image& shot, const juce::String& name, juce::Rectangle<int> area)
{
    const auto reference = juce::ImageFileFormat::loadFrom (juce::File (VINTARO_REFERENCE_DIR).getChildFile (name + ".png"));
    // Sizes are checked first because meanDifference would otherwise compare just the part both
    // pictures share.
    if (! reference.isValid() || reference.getBounds() != shot.getBounds())
        return 255.0;
    return meanDifference (shot, reference, area);
}

bool isBluish (juce::Colour c) { return c.getBlue() > c.getRed() + 10; }
bool isPinkish (juce::Colour c) { return c.getRed() > c.getBlue() && c.getRed() > c.getGreen() + 10; }
// The families overlap: (180, 150, 220) is both lilac and bluish.
bool isLilac (juce::Colour c) { return c.getBlue() > c.getRed() && c.getRed() > c.getGreen() + 5; }

juce::Image renderText (const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (32.0f));
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}

int inkPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    return n;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            n += std::abs (a.getPixelAt (x, y).getAlpha() - b.getPixelAt (x, y).getAlpha()) > 128 ? 1 : 0;
    return n;
}

// Searches depth first, so a match nested in one child comes before that child's next sibling. The
// root itself is not tested.
juce::Button* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}
} // namespace PixelChecks
