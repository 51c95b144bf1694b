// Fuzzes the command-line program's reading of state files in all their forms (the state's
// XML, the plug-in's block, the hosted wrapping, a .vstpreset): libFuzzer with ASan and UBSan.
#include "cli/StateFileReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    if (auto root = StateFileReader::fromData (bytes))
        root->getNumChildElements();
    return 0;
}
