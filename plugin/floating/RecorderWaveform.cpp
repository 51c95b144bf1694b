/*
 * Draws recorded peaks as a shape mirrored about the centre line, with a marker at the playback
 * position. setPeaks and setProgress store new state and request a repaint. paint then copies the
 * peaks, reduces them to one value per pixel column with columnsOf, smooths these and passes them
 * to paintShape before paintMarker draws on top. Without peaks it draws a flat line and no marker.
 */
#include "RecorderWaveform.h"

#include "RecorderDisplaySettings.h"

#include <cmath>

void RecorderWaveform::setPeaks (std::vector<float> newPeaks)
{
    {
        // The inner braces release the lock before the repaint request, so it is held for the move
        // alone.
        const juce::ScopedLock sl (lock);
        peaks = std::move (newPeaks);
    }
    repaint();
}

void RecorderWaveform::setProgress (double newProgress)
{
    progress = newProgress;
    repaint();
}

std::vector<float> RecorderWaveform::columnsOf (const std::vector<float>& source, int numColumns)
{
    // At least one column, so the divisions below never divide by zero.
    const auto count = (size_t) juce::jmax (1, numColumns);
    const auto n = source.size();
    std::vector<float> columns (count, 0.0f);
    for (size_t i = 0; i < count; ++i)
    {
        // Neighbouring columns share a boundary, so no peak is skipped: 10 peaks in 4 columns
        // split as 0-1, 2-4, 5-6 and 7-9. With fewer peaks than columns, start + 1 gives each
        // column one peak, so 2 peaks in 4 columns are read as 0, 0, 1, 1. For an empty source k <
        // n fails at once and the columns stay 0.
        const auto start = (size_t) std::floor ((double) n * (double) i / (double) count);
        const auto end = juce::jmax ((size_t) std::floor ((double) n * (double) (i + 1) / (double) count), start + 1);
        for (auto k = start; k < end && k < n; ++k)
            columns[i] = juce::jmax (columns[i], source[k]);
    }
    return columns;
}

void RecorderWaveform::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto inner = getLocalBounds().toFloat().reduced (2.0f);
    const auto c2 = juce::Colour (RecorderDisplaySettings::get().currentTheme().c2);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff141416), inner.getY(), juce::Colour (0xff1c1c1f), inner.getBottom()));
    g.fillRoundedRectangle (inner, 10.0f);
    g.setColour (c2.withAlpha (0.55f));
    g.drawRoundedRectangle (inner, 10.0f, 1.0f);

    std::vector<float> copy;
    {
        const juce::ScopedLock sl (lock);
        copy = peaks;
    }
    const float mid = inner.getY() + inner.getHeight() / 2.0f;
    if (copy.empty())
    {
        g.setColour (c2);
        g.drawLine (inner.getX() + 8.0f, mid, inner.getRight() - 8.0f, mid, 1.0f);
        return;
    }

    auto columns = columnsOf (copy, (int) inner.getWidth());
    float v = 0.0f;
    for (auto& x : columns)
    {
        // Rises quickly and falls slowly: the columns 0, 1, 0 become 0, 0.6, 0.468.
        v += (x - v) * (x > v ? 0.6f : 0.22f);
        x = v;
    }
    paintShape (g, columns, inner);
    paintMarker (g, inner);
}

void RecorderWaveform::paintShape (juce::Graphics& g, const std::vector<float>& columns, juce::Rectangle<float> inner) const
{
    const float left = inner.getX(), h = inner.getHeight(), mid = inner.getY() + h / 2.0f;
    const auto c4 = juce::Colour (RecorderDisplaySettings::get().currentTheme().c4);
    juce::Path shape, topEdge, bottomEdge;
    shape.startNewSubPath (left, mid);
    topEdge.startNewSubPath (left, mid);
    bottomEdge.startNewSubPath (left, mid);
    for (size_t k = 0; k < columns.size(); ++k)
    {
        // A value of 1 reaches 44% of the height on each side of the middle. The 0.75 minimum
        // keeps silence visible as a thin line.
        const float m = juce::jmax (0.75f, h * 0.44f * columns[k]);
        shape.lineTo (left + (float) k + 0.5f, mid - m);
        topEdge.lineTo (left + (float) k + 0.5f, mid - m);
        bottomEdge.lineTo (left + (float) k + 0.5f, mid + m);
    }
    // Returns along the lower edge from right to left so that closing the path gives one outline.
    // The test runs before the decrement, so the unsigned index ends after column 0.
    for (size_t k = columns.size(); k-- > 0;)
        shape.lineTo (left + (float) k + 0.5f, mid + juce::jmax (0.75f, h * 0.44f * columns[k]));
    shape.closeSubPath();

    juce::ColourGradient fill (c4.withAlpha (0.25f), 0.0f, inner.getY(), c4.withAlpha (0.25f), 0.0f, inner.getBottom(), false);
    fill.addColour (0.5, c4.withAlpha (0.95f));
    g.setGradientFill (fill);
    g.fillPath (shape);
    g.setColour (c4.brighter (0.25f).withAlpha (0.8f));
    g.strokePath (topEdge, juce::PathStrokeType (1.0f));
    g.strokePath (bottomEdge, juce::PathStrokeType (1.0f));
}

void RecorderWaveform::paintMarker (juce::Graphics& g, juce::Rectangle<float> inner) const
{
    // progress is a fraction of the inner width: 0.25 of 200 pixels puts the marker 50 from the
    // left edge.
    const float x = inner.getX() + (float) progress * inner.getWidth();
    const float mid = inner.getCentreY();
    juce::ColourGradient bar (juce::Colours::white.withAlpha (0.0f), 0.0f, inner.getY() + 2.0f,
                              juce::Colours::white.withAlpha (0.0f), 0.0f, inner.getBottom() - 2.0f, false);
    bar.addColour (0.5, juce::Colours::white.withAlpha (0.85f));
    g.setGradientFill (bar);
    g.fillRect (x - 0.75f, inner.getY() + 2.0f, 1.5f, inner.getHeight() - 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillEllipse (x - 6.5f, mid - 6.5f, 13.0f, 13.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (x - 3.0f, mid - 3.0f, 6.0f, 6.0f);
}
