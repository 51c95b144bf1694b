#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Real key presses on the test's desktop: XTEST on the X server the test command starts
    (Xvfb), SendInput on Windows. */
namespace KeyboardInput
{
bool isAvailable();
/** Presses a combination such as "ctrl+F5" on the keyboard; false for unknown keys. */
bool press (const juce::String& keys);
/** Switches Caps Lock and Num Lock on or off. */
void setLocks (bool on);

/** Another program holding a system-wide hotkey such as "ctrl+shift+F7" while it lives. */
class ForeignHotkey
{
public:
    explicit ForeignHotkey (const juce::String& keys);
    ~ForeignHotkey();

    /** Whether the system took the key for it (as far as the system tells at once). */
    bool holds() const;

private:
    struct Holder;
    std::unique_ptr<Holder> holder;
};
} // namespace KeyboardInput

#define SKIP_WITHOUT_KEYBOARD_INPUT()                                                     \
    if (! KeyboardInput::isAvailable())                                                   \
    GTEST_SKIP() << "needs a desktop to type on: run the tests through scripts/test.sh"
