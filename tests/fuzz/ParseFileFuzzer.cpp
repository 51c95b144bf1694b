// Fuzzes the reading of Studio One archives (libFuzzer; built by scripts/fuzz.sh with ASan and
// UBSan). The input is written as a file and parsed like a chosen ".song".
#include "plugin/import/StudioOneChainImport.h"

#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("vintaro-fuzz-" + juce::String (getpid()) + ".song");
    file.replaceWithData (data, size);

    StudioOneChainImport::Limits limits;
    limits.maxEntryBytes = 4 * 1024 * 1024; // keeps each run quick
    limits.maxTotalBytes = 16 * 1024 * 1024;
    const auto parsed = StudioOneChainImport::parseFile (file, limits);
    size_t total = 0;
    for (const auto& chain : parsed.chains)
        for (const auto& insert : chain.inserts)
            total += insert.presetData.getSize() + (size_t) insert.uniqueId;
    return total == 1 ? 0 : 0;
}
