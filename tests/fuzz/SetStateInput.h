#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** What the set-state fuzzer hands the processor for an input, shared with the test that
    checks its seeds. Text beginning with "<" is a state's XML, whole. Otherwise the first byte
    chooses and is taken off: even, the rest is XML text; odd, the rest is the block itself, so
    a real block (its magic starts with an even byte) and its length field are tried as well.
    Text is wrapped as the framework does it, but as it is (invalid UTF-8 included). */
inline juce::MemoryBlock setStateBlockFor (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const bool wholeText = data[0] == '<';
    const auto* rest = wholeText ? data : data + 1;
    const auto restSize = wholeText ? size : size - 1;
    if (! wholeText && data[0] % 2 != 0)
        return { rest, restSize };

    juce::MemoryOutputStream block;
    block.writeInt (0x21324356);
    block.writeInt ((int) restSize);
    block.write (rest, restSize);
    block.writeByte (0);
    return block.getMemoryBlock();
}
