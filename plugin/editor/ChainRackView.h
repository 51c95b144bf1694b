#pragma once

#include "ChainSlotRowComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The rack's rows, one under the other, in a view that scrolls once the editor has reached
    the height the screen allows: the mouse wheel and a thin scroll bar move it, a row dragged
    to its edge scrolls it on, and the editor brings the row it means into view. Rows are
    children of the holder inside, so their bounds are in the rack's own coordinates, and a
    rebuild of the rows keeps the place scrolled to.

    Message thread only. */
class ChainRackView : public juce::Viewport
{
public:
    /** Thin enough for the rack card's inner margin: the rows keep their width. */
    static constexpr int scrollBarThickness = 6;
    static constexpr int scrollBarGap = 2;

    ChainRackView();

    juce::Component& getRowHolder() { return rowHolder; }
    /** The view over the rows' area; the scroll bar lies beside it, in the card's margin. */
    void setRowArea (juce::Rectangle<int> area);
    /** The rows top to bottom, the holder as tall as all of them. */
    void layoutRows (const std::vector<std::unique_ptr<ChainSlotRowComponent>>& rows);
    /** Scrolls as little as it takes to show the whole row. */
    void keepInView (const juce::Component& row);
    bool canScroll() const { return rowHolder.getHeight() > getMaximumVisibleHeight(); }

private:
    juce::Component rowHolder;
    int rowWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainRackView)
};
