#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button whose right click opens a menu instead of pressing it. Message thread. */
class HotkeyButton : public juce::TextButton
{
public:
    std::function<void (juce::Point<int> screenPosition)> onRightClick;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu())
        {
            if (onRightClick)
                onRightClick (e.getScreenPosition());
            return;
        }
        juce::TextButton::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (! e.mods.isPopupMenu())
            juce::TextButton::mouseUp (e);
    }
};
