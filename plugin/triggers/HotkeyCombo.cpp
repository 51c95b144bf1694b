/*
 * Turns a key combination into its saved text, its display text and a verdict on global use,
 * working from the platform-neutral key code.
 */
#include "HotkeyCombo.h"

#include "VirtualKeys.h"

juce::String HotkeyCombo::getIdentityKey() const
{
    // Ctrl + Alt + F1 gives "65648,1,1,0".
    return juce::String (keyCode) + "," + juce::String ((int) ctrl) + "," + juce::String ((int) alt) + ","
         + juce::String ((int) shift);
}

bool HotkeyCombo::isValidGlobalHotkey() const noexcept
{
    if (keyCode == 0)
        return false;

    // The low 16 bits hold the virtual-key code: 65648 & 0xffff is 112, which is F1.
    const int vk = (int) (int16_t) (keyCode & 0xffff);
    // Shift, Ctrl, Alt and the Windows keys, then the left and right variants of the first three.
    const bool isModifierKey = vk == 16 || vk == 17 || vk == 18 || vk == 91 || vk == 92 || (vk >= 160 && vk <= 165);
    if (isModifierKey)
        return false;

    const bool isFunctionKey = vk >= VirtualKeys::vkF1 && vk <= VirtualKeys::vkF24;
    return isFunctionKey || ctrl || alt || shift;
}

juce::String HotkeyCombo::getDisplayText() const
{
    if (isEmpty())
        return juce::String (juce::CharPointer_UTF8 (u8"未设置"));

    juce::StringArray parts;
    if (ctrl)
        parts.add ("Ctrl");
    if (alt)
        parts.add ("Alt");
    if (shift)
        parts.add ("Shift");

    const int frameworkCode = VirtualKeys::toFrameworkKeyCode (keyCode);
    // A code with no framework equivalent is shown as "#" and its number.
    parts.add (frameworkCode != 0 ? juce::KeyPress (frameworkCode).getTextDescription() : juce::String ("#") + juce::String (keyCode));
    return parts.joinIntoString (" + ");
}

HotkeyCombo HotkeyCombo::fromKeyPress (const juce::KeyPress& press)
{
    const auto modifiers = press.getModifiers();
    return { VirtualKeys::fromFrameworkKeyCode (press.getKeyCode()), modifiers.isCtrlDown(), modifiers.isAltDown(),
             modifiers.isShiftDown() };
}
