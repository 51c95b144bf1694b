#pragma once

#include <juce_core/juce_core.h>

/** The test's X server (the test command starts Xvfb) and real key presses on it. */
namespace XDisplay
{
bool isAvailable();
/** Presses a combination such as "ctrl+F5" on the display's keyboard; false for unknown keys. */
bool press (const juce::String& keys);
/** Switches Caps Lock and Num Lock on or off for the whole display. */
void setLocks (bool on);
} // namespace XDisplay

#define SKIP_WITHOUT_X_DISPLAY()                                                          \
    if (! XDisplay::isAvailable())                                                        \
    GTEST_SKIP() << "needs an X server: run the tests through scripts/test.sh"
