/*
 * Turns a borrowed array of plug-in descriptions into a scrollable two-level list of vendor
 * headers and their plug-ins. rebuild() flattens source, filterText and the set of expanded
 * vendors into rows, and painting, hit testing and scrolling all index that flat array, so it must
 * run again after any of the three changes. Plug-in rows hold indices into source, which therefore
 * has to stay alive and unchanged until the next rebuild. Releasing the mouse on a header toggles
 * its group and reports a new layout; on a plug-in it only reports the index.
 */
#include "PluginTreePanelComponent.h"

#include "plugin/common/UiText.h"

#include <cmath>

namespace
{
const juce::Colour ink (0xFF33465E);
}

PluginTreePanelComponent::PluginTreePanelComponent()
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

juce::String PluginTreePanelComponent::vendorOf (const juce::PluginDescription& d)
{
    return d.manufacturerName.isNotEmpty() ? d.manufacturerName : UiText::str (UiText::unknownVendor);
}

// Neighbouring indices lie 0.09 apart on the colour wheel and wrap at 1: index 11 gives 1.01,
// hence hue 0.01, close to the 0.02 of index 0.
juce::Colour PluginTreePanelComponent::vendorColour (int vendorIndex)
{
    // Each vendor keeps its pastel hue whatever the filter leaves visible.
    const float hue = std::fmod ((float) vendorIndex * 0.09f + 0.02f, 1.0f);
    return juce::Colour::fromHSV (hue, 0.42f, 1.0f, 1.0f);
}

bool PluginTreePanelComponent::matches (const juce::PluginDescription& d, const juce::String& filter) const
{
    // Expects a filter that is already trimmed. It tests the raw manufacturer name, not the
    // placeholder that vendorOf() puts in for an empty one.
    return filter.isEmpty() || d.name.containsIgnoreCase (filter) || d.manufacturerName.containsIgnoreCase (filter);
}

void PluginTreePanelComponent::rebuild()
{
    rows.clear();
    vendors.clear();
    vendorCounts.clear();
    if (source == nullptr)
        return;

    const auto filter = filterText.trim();
    for (const auto& d : *source)
        vendors.addIfNotAlreadyThere (vendorOf (d));
    vendors.sortNatural();
    // One zero per vendor keeps vendorCounts parallel to vendors. With a filter the counts hold
    // matches, not totals, and a zero then hides the vendor's header.
    vendorCounts.insertMultiple (0, 0, vendors.size());

    for (const auto& d : *source)
    {
        const int v = vendors.indexOf (vendorOf (d));
        if (v >= 0 && matches (d, filter))
            vendorCounts.set (v, vendorCounts[v] + 1);
    }

    for (int v = 0; v < vendors.size(); ++v)
    {
        if (filter.isNotEmpty() && vendorCounts[v] == 0)
            continue;
        rows.add ({ true, v, -1 });
        // A filter opens each group that has a match without touching expandedVendors, so clearing
        // it brings back the user's own choice. With no filter, vendors A (two plug-ins, expanded)
        // and B (collapsed) give four rows: header, two plug-ins, header.
        if (filter.isEmpty() && ! expandedVendors.contains (vendors[v]))
            continue;
        for (int j = 0; j < source->size(); ++j)
            if (vendorOf ((*source)[j]) == vendors[v] && matches ((*source)[j], filter))
                rows.add ({ false, v, j });
    }
}

void PluginTreePanelComponent::resetScroll()
{
    scrollOffset = 0;
    hoverRow = -1;
}

int PluginTreePanelComponent::rowAt (juce::Point<int> p) const
{
    if (! getLocalBounds().contains (p))
        return -1;
    // With an offset of 3, y = 60 gives 56 / 26 = 2 and so row 5. Division truncates towards zero,
    // so the top margin counts as the first visible row.
    const int r = (p.y - margin) / rowHeight + scrollOffset;
    return juce::isPositiveAndBelow (r, rows.size()) ? r : -1;
}

//============================================================================== mouse
void PluginTreePanelComponent::mouseMove (const juce::MouseEvent& e)
{
    const int r = rowAt (e.getPosition());
    if (r != hoverRow)
    {
        hoverRow = r;
        repaint();
    }
}

void PluginTreePanelComponent::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    repaint();
}

void PluginTreePanelComponent::mouseUp (const juce::MouseEvent& e)
{
    const int r = rowAt (e.getPosition());
    if (r < 0)
        return;

    const auto row = rows[r];
    if (! row.isHeader)
    {
        if (onPick)
            onPick (row.pluginIndex);
        return;
    }

    // This reference points into vendors, which rebuild() clears, so it must not be used after
    // that call. Expansion is remembered by name because a vendor's index can shift when source
    // changes.
    const auto& vendor = vendors[row.vendorIndex];
    if (expandedVendors.contains (vendor))
        expandedVendors.removeString (vendor);
    else
        expandedVendors.add (vendor);
    rebuild();
    repaint();
    if (onLayoutChanged)
        onLayoutChanged();
}

void PluginTreePanelComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaY) < 1.0e-6f)
        return;

    // Small trackpad movements still scroll a whole row: 0.02 gives 0.28, raised to 1, while 0.2
    // gives 2.8, rounded to 3. A positive delta lowers the offset, towards the top.
    float step = wheel.deltaY * 14.0f;
    if (step > -1.0f && step < 0.0f)
        step = -1.0f;
    else if (step > 0.0f && step < 1.0f)
        step = 1.0f;

    const int offset = juce::jlimit (0, maxScrollOffset(), scrollOffset - juce::roundToInt (step));
    if (offset != scrollOffset)
    {
        scrollOffset = offset;
        // Another row now lies under the pointer, so the old highlight is dropped until the mouse
        // moves again.
        hoverRow = -1;
        repaint();
    }
}

// A taller panel lowers the largest offset: with 20 rows, going from 10 to 15 visible ones cuts it
// from 10 to 5.
void PluginTreePanelComponent::resized() { scrollOffset = juce::jlimit (0, maxScrollOffset(), scrollOffset); }

//============================================================================== paint
void PluginTreePanelComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colour (0xFFF2C9D9));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    g.reduceClipRegion (2, margin, getWidth() - 4, getHeight() - 2 * margin);
    const bool filtering = filterText.trim().isNotEmpty();
    const int last = juce::jmin (scrollOffset + getVisibleRows(), rows.size());
    for (int i = scrollOffset; i < last; ++i)
    {
        const int y = (i - scrollOffset) * rowHeight + margin;
        if (rows[i].isHeader)
            paintHeader (g, rows[i], y, i == hoverRow, filtering);
        else
            paintPlugin (g, rows[i], y, i == hoverRow);
    }
}

void PluginTreePanelComponent::paintHeader (juce::Graphics& g, const Row& row, int y, bool hovered, bool filtering)
{
    const auto base = vendorColour (row.vendorIndex);
    g.setColour (hovered ? base.brighter (0.08f) : base);
    g.fillRoundedRectangle (6.0f, (float) y + 2.0f, (float) juce::jmax (getWidth() - 12, 0), 22.0f, 6.0f);

    const auto& vendor = vendors[row.vendorIndex];
    const float c = (float) y + 13.0f;
    juce::Path arrow;
    if (filtering || expandedVendors.contains (vendor))
        arrow.addTriangle (15.0f, c - 2.5f, 21.0f, c - 2.5f, 18.0f, c + 3.0f);
    else
        arrow.addTriangle (15.5f, c - 3.0f, 15.5f, c + 3.0f, 21.0f, c);
    g.setColour (ink);
    g.fillPath (arrow);

    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (vendor + "  (" + juce::String (vendorCounts[row.vendorIndex]) + ")",
                juce::Rectangle<int> (30, y + 2, juce::jmax (getWidth() - 44, 0), 22), juce::Justification::centredLeft, true);
}

void PluginTreePanelComponent::paintPlugin (juce::Graphics& g, const Row& row, int y, bool hovered)
{
    const auto base = vendorColour (row.vendorIndex);
    g.setColour (base.interpolatedWith (juce::Colours::white, hovered ? 0.62f : 0.78f));
    g.fillRoundedRectangle (6.0f, (float) y + 1.0f, (float) juce::jmax (getWidth() - 12, 0), 24.0f, 6.0f);

    g.setColour (ink);
    g.setFont (juce::Font (13.0f));
    g.drawText ((*source)[row.pluginIndex].name, juce::Rectangle<int> (32, y, juce::jmax (getWidth() - 44, 0), rowHeight),
                juce::Justification::centredLeft, true);
}
