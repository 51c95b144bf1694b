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
/** Hands the framework's window events it has read but not handled back to its loop. On X a
    round trip (a focus query, say) reads the events before its reply into the connection's
    queue, where they wait until something new arrives to be read: a window's late first focus
    then moves the keyboard focus in the middle of the typing that comes next. This sends the
    window an event the framework ignores, so the loop looks again. Windows has no such queue. */
void wakeWindow (void* nativeHandle);
/** Whether window events the framework has read still wait to be handled. */
bool frameworkHasQueuedEvents();
} // namespace DesktopInput

#define SKIP_WITHOUT_DESKTOP()                                                                 \
    if (! DesktopInput::isAvailable() || ! DesktopInput::hasWindowManager())                   \
    GTEST_SKIP() << "needs a desktop with a window manager: run the tests through scripts/test.sh"
