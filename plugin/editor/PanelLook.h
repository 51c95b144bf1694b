#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look the small panels share (scan lists, macro targets, the plug-in window's bar):
    dark ink on a near-white face framed in the accent pink. Message thread. */
namespace PanelLook
{
inline const juce::Colour ink { 0xFF453640 };
inline const juce::Colour mutedInk { 0xFF8A7683 };
inline const juce::Colour accent { 0xFFFF9EC4 };
inline const juce::Colour face { 0xFFFFF7FB };
inline const juce::Colour listFace { 0xFFFFF9FC };
inline const juce::Colour line { 0xFFF2C9D9 };

/** The rounded face and its frame over the whole of bounds. */
inline void paintFrame (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto area = bounds.toFloat();
    g.setColour (face);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 2.0f);
}

inline void styleList (juce::ListBox& list, int rowHeight)
{
    list.setColour (juce::ListBox::backgroundColourId, listFace);
    list.setColour (juce::ListBox::outlineColourId, line);
    list.setOutlineThickness (1);
    list.setRowHeight (rowHeight);
}
} // namespace PanelLook
