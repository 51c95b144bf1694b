#pragma once

#include <juce_graphics/juce_graphics.h>

/** Real pointer input and screen pixels on the test's desktop: XTEST and the X server's
    frame buffer (Xvfb) on Linux, SendInput and the screen's device context on Windows.
    Positions are in physical screen pixels. */
namespace DesktopInput
{
bool isAvailable();
/** Whether a window manager runs on the desktop (the framework's windows need one on X). */
bool hasWindowManager();
void moveTo (juce::Point<int> screenPosition);
void click (juce::Point<int> screenPosition, bool rightButton = false);
/** Presses the left button at one point, moves in small steps to another and releases. */
void drag (juce::Point<int> from, juce::Point<int> to);
/** Wheel notches at a position: positive scrolls up (away from the user). */
void wheel (juce::Point<int> screenPosition, int notches);
/** Types plain ASCII text, a key press per character. */
void typeText (const juce::String& ascii);
/** The screen's pixels in an area, as the user sees them. */
juce::Image grab (juce::Rectangle<int> screenArea);
/** Where a window's top-left corner is on the screen, as the window system itself says:
    the framework may learn of a window manager's move later. */
juce::Point<int> windowOrigin (void* nativeHandle);
/** A window's area on the screen (physical pixels), as the window system itself says. */
juce::Rectangle<int> windowBounds (void* nativeHandle);
/** Whether the pointer is over the window itself (not over another window in front of it). */
bool isPointerOver (void* nativeHandle);
/** The title of the window under the pointer, of any program (for messages). */
juce::String titleUnderPointer();
/** Visible windows of any program on the desktop whose title is exactly `title`. */
int countWindowsTitled (const juce::String& title);
/** A window's own pixels in an area of it (physical pixels from its top-left corner):
    independent of where the window manager placed its frame. */
juce::Image grabWindow (void* nativeHandle, juce::Rectangle<int> area);
} // namespace DesktopInput

#define SKIP_WITHOUT_DESKTOP()                                                                 \
    if (! DesktopInput::isAvailable() || ! DesktopInput::hasWindowManager())                   \
    GTEST_SKIP() << "needs a desktop with a window manager: run the tests through scripts/test.sh"
