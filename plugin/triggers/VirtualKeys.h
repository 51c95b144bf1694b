#pragma once

/** Conversion between the saved key-code form (the framework's Windows key codes) and the
    key codes the framework uses on this platform. Both are identity on Windows. */
class VirtualKeys
{
public:
    static constexpr int windowsExtendedKey = 0x10000;

    /** Windows virtual-key codes used below. */
    enum
    {
        vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkEscape = 0x1B, vkSpace = 0x20,
        vkPrior = 0x21, vkNext = 0x22, vkEnd = 0x23, vkHome = 0x24,
        vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28,
        vkInsert = 0x2D, vkDelete = 0x2E,
        vkNumpad0 = 0x60, vkMultiply = 0x6A, vkAdd = 0x6B, vkSeparator = 0x6C,
        vkSubtract = 0x6D, vkDecimal = 0x6E, vkDivide = 0x6F,
        vkF1 = 0x70, vkF24 = 0x87
    };

    /** This platform's framework key code for a saved code (0 when it has none). */
    static int toFrameworkKeyCode (int savedCode);

    /** The saved code for a key code of this platform's framework (0 when it has none). */
    static int fromFrameworkKeyCode (int frameworkCode);
};
