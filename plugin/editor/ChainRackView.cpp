/*
 * Stacks the rack's rows in a holder that a viewport scrolls. The row area sets the width that the
 * next layout gives the rows, so setRowArea has to come before layoutRows.
 */
#include "ChainRackView.h"

ChainRackView::ChainRackView()
{
    setViewedComponent (&rowHolder, false);
    setScrollBarsShown (true, false);
    setScrollBarThickness (scrollBarThickness);
    // A wheel notch moves as many rows as it does in the picker's list.
    setSingleStepSizes (ChainSlotRowComponent::rowHeight, ChainSlotRowComponent::rowHeight);
}

void ChainRackView::setRowArea (juce::Rectangle<int> area)
{
    rowWidth = area.getWidth();
    setBounds (area.withWidth (area.getWidth() + scrollBarGap + scrollBarThickness));
}

void ChainRackView::layoutRows (const std::vector<std::unique_ptr<ChainSlotRowComponent>>& rows)
{
    int y = 0;
    for (const auto& row : rows)
    {
        row->setBounds (0, y, rowWidth, ChainSlotRowComponent::rowHeight);
        y += ChainSlotRowComponent::rowHeight;
    }
    // Resizing the holder can move the view, so the position is read before and put back after.
    const auto scrolled = getViewPosition();
    rowHolder.setSize (rowWidth, y);
    setViewPosition (scrolled); // clamped to the new height
}

void ChainRackView::keepInView (const juce::Component& row)
{
    const int top = row.getY(), bottom = row.getBottom();
    const int visible = getMaximumVisibleHeight();
    auto position = getViewPosition();
    // With a view 100 high at 0, a row from 96 to 128 moves it to 28.
    if (top < position.y)
        position.y = top;
    else if (bottom > position.y + visible)
        position.y = bottom - visible;
    setViewPosition (position);
}
