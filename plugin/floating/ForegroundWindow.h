#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window in front of the user's desktop, as far as the full-screen test needs it. The
    test is portable; reading the window is the platform's (message thread). */
class ForegroundWindow
{
public:
    struct Info
    {
        bool exists = false;
        bool isShellDesktop = false;     // the shell's own desktop window
        juce::String className;          // at most 64 characters
        bool hasCaption = false;         // a title bar (both caption style bits on Windows)
        juce::Rectangle<int> bounds;     // the window, in screen pixels
        juce::Rectangle<int> monitor;    // the whole monitor nearest to it, in screen pixels
    };

    static Info read();

    /** A window without a title bar that covers its whole monitor, other than the desktop. */
    static bool isFullScreen (const Info& window);
};
