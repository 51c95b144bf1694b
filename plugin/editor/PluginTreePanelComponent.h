#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The picker's drop-down: known plug-ins grouped by vendor in collapsible, coloured groups,
    filtered by the text typed into the picker. A pick happens on mouse release. It never
    takes keyboard focus, so the picker's text field stays open while it is used.
    Message thread only. */
class PluginTreePanelComponent : public juce::Component
{
public:
    static constexpr int rowHeight = 26;
    static constexpr int margin = 4;

    struct Row
    {
        bool isHeader = false;
        int vendorIndex = 0;
        int pluginIndex = -1;
    };

    std::function<void (int)> onPick;
    std::function<void()> onLayoutChanged;
    const juce::Array<juce::PluginDescription>* source = nullptr;
    juce::String filterText;

    PluginTreePanelComponent();

    void rebuild();
    const juce::Array<Row>& getRows() const { return rows; }
    const juce::StringArray& getVendors() const { return vendors; }
    int getVendorCount (int vendorIndex) const { return vendorCounts[vendorIndex]; }
    bool isExpanded (const juce::String& vendor) const { return expandedVendors.contains (vendor); }
    int getScrollOffset() const { return scrollOffset; }
    int getHoverRow() const { return hoverRow; }
    void resetScroll();
    int getVisibleRows() const { return juce::jmax (1, (getHeight() - 2 * margin) / rowHeight); }
    int rowAt (juce::Point<int> position) const;

    static juce::String vendorOf (const juce::PluginDescription&);
    static juce::Colour vendorColour (int vendorIndex);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    juce::StringArray vendors;
    juce::Array<int> vendorCounts;
    juce::StringArray expandedVendors;
    juce::Array<Row> rows;
    int hoverRow = -1;
    int scrollOffset = 0;

    bool matches (const juce::PluginDescription&, const juce::String& filter) const;
    int maxScrollOffset() const { return juce::jmax (0, rows.size() - getVisibleRows()); }
    void paintHeader (juce::Graphics&, const Row&, int y, bool hovered, bool filtering);
    void paintPlugin (juce::Graphics&, const Row&, int y, bool hovered);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginTreePanelComponent)
};
