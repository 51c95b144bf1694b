#pragma once

#include "plugin/triggers/SceneDirectory.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The floating window's row of scene buttons: the stored scenes of every instance in this
    process (SceneDirectory), a click recalls one, the one each instance recalled last is lit.
    Along the bottom of the horizontal bar, a column at the bottom of the vertical one; the
    display settings can hide it.

    Message thread only. */
class SceneButtonRow : public juce::Component
{
public:
    static constexpr int rowHeight = 30;
    static constexpr int maxButtonWidth = 84;
    static constexpr int columnPitch = 26;
    static constexpr int gap = 4;

    SceneButtonRow();
    ~SceneButtonRow() override;

    /** Reads the directory; true when the buttons changed (their number or names). */
    bool refresh();
    int size() const noexcept { return (int) shown.size(); }
    juce::TextButton& button (int i) { return *buttons[i]; }
    /** The row's depth below the window's body: 0 without buttons. */
    static int extentFor (int numButtons, bool vertical);
    void setVertical (bool shouldBeVertical);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Shown
    {
        int instUid = 0, number = 0;
        juce::String text;
        bool lit = false;
        bool operator== (const Shown& o) const { return instUid == o.instUid && number == o.number && text == o.text; }
    };

    std::vector<Shown> shown;
    juce::OwnedArray<juce::TextButton> buttons;
    bool vertical = false;

    void rebuildButtons();
    void applyColours();

    JUCE_DECLARE_NON_COPYABLE (SceneButtonRow)
};
