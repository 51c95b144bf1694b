/*
 * Checks how a hotkey combination is validated, turned into text and built from a key press. Saved
 * codes are Windows virtual-key codes, with 0x10000 added for keys such as the function and arrow
 * keys. Key presses of the running platform must map to that form, and the saved form must survive
 * a trip through the framework's codes.
 */
#include "plugin/triggers/HotkeyCombo.h"
#include "plugin/triggers/VirtualKeys.h"

#include <gtest/gtest.h>

namespace
{
// 65648 is 0x10070: the 0x10000 flag plus F1's virtual-key code 0x70.
constexpr int savedF1 = 65648; // as saved by the framework on Windows
constexpr int savedF8 = 0x10000 | 0x77;
} // namespace

TEST (HotkeyCombo, ValidityFollowsTheWindowsKeyRules)
{
    struct Case { HotkeyCombo combo; bool valid; };
    // The values after the code are ctrl, alt and shift. F8 is valid alone, but a letter needs a
    // modifier. Codes 160 (left Shift) and 91 (left Windows key) are refused even with one, since
    // they are modifiers themselves.
    const Case cases[] = { { { savedF8 }, true },
                           { { 'A' }, false },
                           { { 'A', true }, true },
                           { { 'A', false, false, true }, true },
                           { { 17, true }, false },   // Ctrl key itself
                           { { 160, false, true }, false },
                           { { 91, true }, false },
                           { { 0, true }, false },
                           { { 0x10000 | 0x87 }, true }, // F24
                           { { 0x10000 | 0x88 }, false },
                           { { 0x10000 | 0x25, false, true }, true } };
    for (const auto& c : cases)
        EXPECT_EQ (c.combo.isValidGlobalHotkey(), c.valid) << c.combo.getIdentityKey();
}

TEST (HotkeyCombo, DisplayAndIdentityTexts)
{
    EXPECT_EQ ((HotkeyCombo { savedF1, true, true }).getDisplayText(), "Ctrl + Alt + F1");
    EXPECT_EQ ((HotkeyCombo { 'A', false, false, true }).getDisplayText(), "Shift + A");
    EXPECT_EQ (HotkeyCombo().getDisplayText(), juce::String (juce::CharPointer_UTF8 (u8"未设置")));
    // The identity is the decimal code followed by ctrl, alt and shift as 1 or 0.
    EXPECT_EQ ((HotkeyCombo { savedF1, true, false, true }).getIdentityKey(), "65648,1,0,1");
}

TEST (HotkeyCombo, KeyPressesOfThisPlatformMapToTheSavedForm)
{
    struct Case { int frameworkCode; int saved; };
    const Case cases[] = { { juce::KeyPress::F1Key, savedF1 },
                           { juce::KeyPress::F24Key, 0x10000 | 0x87 },
                           { juce::KeyPress::leftKey, 0x10000 | 0x25 },
                           { juce::KeyPress::numberPad7, 0x10000 | 0x67 },
                           { juce::KeyPress::spaceKey, 0x20 },
                           { 'a', 'A' },
                           { 'Q', 'Q' },
                           { '7', '7' } };
    for (const auto& c : cases)
    {
        const auto combo = HotkeyCombo::fromKeyPress (juce::KeyPress (c.frameworkCode, juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_EQ (combo.keyCode, c.saved) << c.frameworkCode;
        EXPECT_TRUE (combo.ctrl);
        EXPECT_FALSE (combo.alt);
        // Converting the saved code to the framework's and back must lose nothing, or a reloaded
        // hotkey would name another key.
        EXPECT_EQ (VirtualKeys::fromFrameworkKeyCode (VirtualKeys::toFrameworkKeyCode (c.saved)), c.saved);
    }
}
