/*
 * Translates key codes in both directions through one table of saved/framework pairs, searched
 * linearly from either side. Codes the table lacks fall through to a shared printable-character
 * rule, which yields 0 for anything it does not accept either. Letters come out in upper case both
 * ways.
 */
#include "VirtualKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace
{
using Pair = std::pair<int, int>; // saved (Windows) code, this platform's framework code

// The extended flag keeps named keys apart from characters with the same low byte: 0x2E with the
// flag is Delete, without it the full stop; 0x25 with it is the left arrow, without it the percent
// sign. Dropping the flag from a pair would make the table swallow that character.
const std::vector<Pair>& namedKeys()
{
    using K = juce::KeyPress;
    constexpr int ext = VirtualKeys::windowsExtendedKey;
    static const std::vector<Pair> keys = [] {
        std::vector<Pair> k {
            { VirtualKeys::vkSpace, K::spaceKey },        { VirtualKeys::vkReturn, K::returnKey },
            { VirtualKeys::vkEscape, K::escapeKey },      { VirtualKeys::vkBack, K::backspaceKey },
            { VirtualKeys::vkTab, K::tabKey },            { VirtualKeys::vkDelete | ext, K::deleteKey },
            { VirtualKeys::vkInsert | ext, K::insertKey }, { VirtualKeys::vkLeft | ext, K::leftKey },
            { VirtualKeys::vkRight | ext, K::rightKey },  { VirtualKeys::vkUp | ext, K::upKey },
            { VirtualKeys::vkDown | ext, K::downKey },    { VirtualKeys::vkHome | ext, K::homeKey },
            { VirtualKeys::vkEnd | ext, K::endKey },      { VirtualKeys::vkPrior | ext, K::pageUpKey },
            { VirtualKeys::vkNext | ext, K::pageDownKey },
            { VirtualKeys::vkAdd | ext, K::numberPadAdd }, { VirtualKeys::vkSubtract | ext, K::numberPadSubtract },
            { VirtualKeys::vkMultiply | ext, K::numberPadMultiply }, { VirtualKeys::vkDivide | ext, K::numberPadDivide },
            { VirtualKeys::vkSeparator | ext, K::numberPadSeparator },
            { VirtualKeys::vkDecimal | ext, K::numberPadDecimalPoint },
        };
        const int functionKeys[] = { K::F1Key,  K::F2Key,  K::F3Key,  K::F4Key,  K::F5Key,  K::F6Key,
                                     K::F7Key,  K::F8Key,  K::F9Key,  K::F10Key, K::F11Key, K::F12Key,
                                     K::F13Key, K::F14Key, K::F15Key, K::F16Key, K::F17Key, K::F18Key,
                                     K::F19Key, K::F20Key, K::F21Key, K::F22Key, K::F23Key, K::F24Key };
        // Relies on the F-key codes being consecutive: i = 4 gives 0x70 + 4 = 0x74, saved as
        // 0x10074 for F5. The array must stay in F1 to F24 order.
        for (int i = 0; i < 24; ++i)
            k.push_back ({ (VirtualKeys::vkF1 + i) | ext, functionKeys[i] });
        const int numberPad[] = { K::numberPad0, K::numberPad1, K::numberPad2, K::numberPad3, K::numberPad4,
                                  K::numberPad5, K::numberPad6, K::numberPad7, K::numberPad8, K::numberPad9 };
        for (int i = 0; i < 10; ++i)
            k.push_back ({ (VirtualKeys::vkNumpad0 + i) | ext, numberPad[i] });
        return k;
    }();
    return keys;
}

/** Keys that stand for a printable character have that character (upper case) as code. */
int printableCode (int code)
{
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 'A';
    // Space (0x20) is left out because the table handles it. Codes carrying the extended flag lie
    // far above 0x7f, so an unlisted one gives 0.
    return code > 0x20 && code < 0x7f ? code : 0;
}
} // namespace

int VirtualKeys::toFrameworkKeyCode (int savedCode)
{
    // The table is searched before the character rule, and the first match wins.
    for (const auto& [saved, framework] : namedKeys())
        if (saved == savedCode)
            return framework;
    return printableCode (savedCode);
}

int VirtualKeys::fromFrameworkKeyCode (int frameworkCode)
{
    for (const auto& [saved, framework] : namedKeys())
        if (framework == frameworkCode)
            return saved;
    return printableCode (frameworkCode);
}
