#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the floating window's round record, play, pause and stop buttons. Its toggle and
    enabled states are set by the window. Message thread. */
class RoundTransportButton : public juce::Button
{
public:
    enum Kind { record = 0, play = 1, pause = 2, stop = 3 };

    explicit RoundTransportButton (Kind kind);

    Kind getKind() const noexcept { return kind; }
    /** The fixed colour of the kind. */
    static juce::Colour colourOf (Kind kind);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    const Kind kind;
};
