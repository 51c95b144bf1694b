#include "Base64Block.h"

bool Base64Block::decode (const juce::String& text, juce::MemoryBlock& result)
{
    result.reset();
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > 10)
        return false;
    const auto size = text.substring (0, dot);
    if (! size.containsOnly ("0123456789"))
        return false;

    // Six bits a character: the text after the dot holds at most this many bytes.
    const auto claimed = (juce::uint64) size.getLargeIntValue();
    const auto capacity = ((juce::uint64) (text.length() - dot - 1) * 6) / 8 + 1;
    if (claimed > capacity)
        return false;
    return result.fromBase64Encoding (text);
}
