// Fuzzes the reading of chain preset files, as the editor's menu, its file chooser and a
// dropped file hand them over: libFuzzer with ASan and UBSan.
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/processor/SessionState.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto root = ChainPresetFile::parse (data, size);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
        return 0;
    const auto chain = SessionState::chainOnly (*root);
    SessionState::readRecords (*chain);
    SessionState::readMacroValues (*chain, {});
    return 0;
}
