// The error trap of the X11 connections of our own (hotkeys, foreground checks): it must never
// take away a handler someone else installed while it lived.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include "plugin/triggers/native/X11ErrorTrap.h"

namespace
{
int othersCalls = 0;
int othersHandler (Display*, XErrorEvent*)
{
    ++othersCalls;
    return 0;
}

XErrorHandler currentHandler()
{
    const auto current = XSetErrorHandler (nullptr);
    XSetErrorHandler (current);
    return current;
}
} // namespace

TEST (X11ErrorTrap, AHandlerInstalledWhileATrapLivesIsStillThereAfterIt)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    const auto before = currentHandler();

    // Nobody else: the trap leaves what it found.
    {
        X11ErrorTrap trap (display);
    }
    EXPECT_EQ (currentHandler(), before);

    // The framework's window system (or the host) installs its handler meanwhile: it stays,
    // and still gets the errors afterwards.
    {
        X11ErrorTrap trap (display);
        XSetErrorHandler (&othersHandler);
    }
    EXPECT_EQ (currentHandler(), &othersHandler);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, (Window) 0x7fffffe, &root, &parent, &children, &count); // no such window
    XSync (display, False);
    EXPECT_EQ (othersCalls, 1);

    XSetErrorHandler (before);
    XCloseDisplay (display);
}
#endif
