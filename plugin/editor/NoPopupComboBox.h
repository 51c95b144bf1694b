#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A combo box whose menu never opens: a press asks its owner to show a panel of its own
    instead. Message thread only. */
class NoPopupComboBox : public juce::ComboBox
{
public:
    std::function<void()> onPopupRequest;

    void mouseDown (const juce::MouseEvent& e) override
    {
        juce::ComboBox::mouseDown (e);
        if (onPopupRequest)
            onPopupRequest();
    }

    void showPopup() override {}
};
