/*
 * Builds one small tile of vector shapes per pattern kind and repeats it across an area. makeTile
 * describes a tile in its own coordinates, tileFor keeps all of them in a table made on first use,
 * and draw clips to the rounded area and paints the chosen tile at each grid position. A tile of
 * size 0 stands for no pattern and ends draw early.
 */
#include "ThemePattern.h"

namespace
{
// One repeating cell, with shapes measured from its top-left corner. filled and stroked take the
// full pattern colour, faint is stroked at 45% of its alpha. Neighbouring tiles are size apart,
// and shapes may reach beyond the cell.
struct Tile
{
    float size = 0.0f;
    float strokeWidth = 1.5f;
    juce::Path filled, stroked, faint;
};

juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
    return p;
}

juce::Path polygon (std::initializer_list<juce::Point<float>> points)
{
    // Closing the path adds the last side and joins the first corner properly when the outline is
    // stroked.
    auto p = polyline (points);
    p.closeSubPath();
    return p;
}

/** A curve starting at start, then quadratic segments (control, end) in turn. */
juce::Path quadratics (juce::Point<float> start, std::initializer_list<std::pair<juce::Point<float>, juce::Point<float>>> segments)
{
    juce::Path p;
    p.startNewSubPath (start);
    for (const auto& [control, end] : segments)
        p.quadraticTo (control, end);
    return p;
}

juce::Path ellipse (float x, float y, float w, float h)
{
    juce::Path p;
    p.addEllipse (x, y, w, h);
    return p;
}

juce::Path rectangle (float x, float y, float w, float h)
{
    juce::Path p;
    p.addRectangle (x, y, w, h);
    return p;
}

void add (juce::Path& into, const juce::Path& shape) { into.addPath (shape); }

using P = juce::Point<float>;

Tile makeTile (int kind)
{
    Tile t;
    // The side used by the kinds that do not set their own.
    t.size = 46.0f;
    switch (kind)
    {
        case 1:
            for (auto e : { ellipse (14, 22, 18, 14), ellipse (7.5f, 12.5f, 9, 9), ellipse (18.5f, 8.5f, 9, 9), ellipse (29.5f, 12.5f, 9, 9) })
                add (t.filled, e);
            break;
        case 2:
            t.size = 72.0f;
            add (t.stroked, polyline ({ P (0, 54), P (18, 54), P (18, 22), P (44, 22) }));
            add (t.stroked, polyline ({ P (72, 12), P (54, 12), P (54, 40), P (30, 40), P (30, 66) }));
            for (auto e : { ellipse (15.5f, 51.5f, 5, 5), ellipse (41.5f, 19.5f, 5, 5), ellipse (51.5f, 9.5f, 5, 5) })
                add (t.filled, e);
            break;
        case 3:
        {
            t.size = 56.0f;
            // The petal is centred on the origin so that it turns about its own middle. Rotation
            // has to come before translation: the copies are turned by -30 and 20 degrees, then
            // moved to (14, 16) and (40, 38).
            auto petal = ellipse (-7, -4, 14, 8);
            auto first = petal, second = petal;
            first.applyTransform (juce::AffineTransform::rotation (-0.5235988f).translated (14, 16));
            second.applyTransform (juce::AffineTransform::rotation (0.34906584f).translated (40, 38));
            add (t.filled, first);
            add (t.filled, second);
            break;
        }
        case 4:
            add (t.filled, polygon ({ P (14, 8), P (16, 14), P (22, 16), P (16, 18), P (14, 24), P (12, 18), P (6, 16), P (12, 14) }));
            add (t.filled, ellipse (32.2f, 30.2f, 3.6f, 3.6f));
            add (t.filled, ellipse (36.8f, 8.8f, 2.4f, 2.4f));
            break;
        case 5:
            t.strokeWidth = 1.6f;
            // The wave leaves the right edge at the height and slope with which it enters on the
            // left, so it runs on smoothly into the next tile.
            add (t.stroked, quadratics (P (0, 14), { { P (11.5f, 6), P (23, 14) }, { P (34.5f, 22), P (46, 14) } }));
            // This wave also repeats every 46 but is shifted by -12. It extends past both edges,
            // and the stretch from 34 to 57 lies exactly on the start of the next tile's wave.
            add (t.stroked, quadratics (P (-12, 32), { { P (-0.5f, 24), P (11, 32) }, { P (22.5f, 40), P (34, 32) }, { P (45.5f, 24), P (57, 32) } }));
            break;
        case 6:
            t.strokeWidth = 1.0f;
            for (auto e : { ellipse (6.4f, 6.4f, 3.2f, 3.2f), ellipse (36.4f, 6.4f, 3.2f, 3.2f), ellipse (6.4f, 36.4f, 3.2f, 3.2f), ellipse (36.4f, 36.4f, 3.2f, 3.2f) })
                add (t.filled, e);
            // Ends 6 short of each edge, which leaves a gap of 12 between the lines of
            // neighbouring tiles.
            add (t.faint, polyline ({ P (6, 23), P (40, 23) }));
            break;
        case 7:
            // Two squares of half the tile side on the diagonal, which repeat as a checkerboard.
            add (t.filled, rectangle (0, 0, 23, 23));
            add (t.filled, rectangle (23, 23, 23, 23));
            break;
        case 8:
            t.strokeWidth = 1.4f;
            // The outer diamond stays 2 inside the tile, so the corners of neighbours are 4 apart.
            add (t.stroked, polygon ({ P (23, 2), P (44, 23), P (23, 44), P (2, 23) }));
            add (t.stroked, polygon ({ P (23, 12), P (34, 23), P (23, 34), P (12, 23) }));
            break;
        case 9:
        {
            add (t.filled, ellipse (10, 28, 8, 8));
            add (t.filled, rectangle (17, 12, 2, 20));
            juce::Path flag;
            flag.startNewSubPath (19, 12);
            flag.quadraticTo (27, 14, 25, 21);
            flag.lineTo (23, 21);
            flag.quadraticTo (25, 15, 19, 14);
            flag.closeSubPath();
            add (t.filled, flag);
            add (t.filled, ellipse (33, 19, 6, 6));
            add (t.filled, rectangle (38, 8, 1.8f, 14));
            break;
        }
        case 10:
            add (t.filled, polygon ({ P (26, 4), P (14, 26), P (22, 26), P (18, 42), P (34, 18), P (25, 18), P (30, 4) }));
            break;
        case 11:
            t.strokeWidth = 2.0f;
            add (t.stroked, quadratics (P (10, 12), { { P (15, 7), P (20, 12) } }));
            add (t.stroked, quadratics (P (12, 19), { { P (17, 23), P (22, 18) } }));
            add (t.stroked, quadratics (P (28, 32), { { P (33, 28), P (37, 33) } }));
            add (t.stroked, quadratics (P (29, 39), { { P (34, 42), P (38, 37) } }));
            add (t.filled, ellipse (31.8f, 9.8f, 4.4f, 4.4f));
            add (t.filled, ellipse (9.8f, 31.8f, 4.4f, 4.4f));
            break;
        default:
            // Kind 0 ends here. draw has to test for this size, because its loops step by it and
            // would never advance.
            t.size = 0.0f;
            break;
    }
    return t;
}

const Tile& tileFor (int kind)
{
    // Built once, on the first call, with 12 entries so that the kind is the index. Entry 0 is the
    // empty tile, which also serves kinds out of range: -1 and 12 both get it.
    static const std::vector<Tile> tiles = [] {
        std::vector<Tile> all;
        for (int k = 0; k <= ThemePattern::numKinds; ++k)
            all.push_back (makeTile (k));
        return all;
    }();
    return tiles[(size_t) (kind >= 0 && kind <= ThemePattern::numKinds ? kind : 0)];
}
} // namespace

float ThemePattern::tileSize (int kind)
{
    return tileFor (kind).size;
}

void ThemePattern::draw (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, int kind, juce::Colour colour)
{
    const auto& tile = tileFor (kind);
    if (tile.size <= 0.0f || colour.getAlpha() == 0)
        return;

    // Restores the caller's clip region and colour on return.
    const juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (area, cornerRadius);
    g.reduceClipRegion (clip);

    const juce::PathStrokeType stroke (tile.strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto faintColour = colour.withMultipliedAlpha (0.45f);

    // The grid starts at the area's corner, so the pattern moves with the area. The last row and
    // column may overshoot: a width of 100 with tiles of 46 starts them at 0, 46 and 92, and the
    // clip cuts the third after 8.
    for (float ty = area.getY(); ty < area.getBottom(); ty += tile.size)
    {
        for (float tx = area.getX(); tx < area.getRight(); tx += tile.size)
        {
            // The shared paths stay unchanged and are only shifted while drawing.
            const auto at = juce::AffineTransform::translation (tx, ty);
            g.setColour (colour);
            g.fillPath (tile.filled, at);
            g.strokePath (tile.stroked, stroke, at);
            g.setColour (faintColour);
            g.strokePath (tile.faint, stroke, at);
        }
    }
}
