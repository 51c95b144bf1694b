// The set-state fuzzer's seeds reach the state reader as the fuzzer hands them over, and all
// but those made to be refused read as a state with something to restore: a seed the reader
// never takes only tries the first check of the reader.
#include "fuzz/SetStateInput.h"
#include "plugin/processor/SessionState.h"

#include <gtest/gtest.h>

TEST (SetStateSeeds, EverySeedReadsAsAStateWithSlotsOrRootValues)
{
    // Refused on purpose: a processing instruction inside the element.
    const juce::StringArray refused { "state-instruction-then-text.xml" };

    const auto seeds = juce::File (VINTARO_FUZZ_CORPUS_DIR).findChildFiles (juce::File::findFiles, false, "state-*");
    ASSERT_GE (seeds.size(), 10);
    int blocks = 0;
    for (const auto& seed : seeds)
    {
        SCOPED_TRACE (seed.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes));
        const auto block = setStateBlockFor (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
        const bool raw = bytes.getSize() > 0 && bytes[0] != '<' && bytes[0] % 2 != 0;
        blocks += raw ? 1 : 0;

        const auto root = SessionState::readStateBlock (block.getData(), (int) block.getSize());
        if (refused.contains (seed.getFileName()))
        {
            EXPECT_EQ (root, nullptr);
            continue;
        }
        ASSERT_NE (root, nullptr);
        EXPECT_TRUE (SessionState::isStateRoot (*root));
        EXPECT_TRUE (! SessionState::readRecords (*root).empty() || root->hasAttribute ("instUid"));
    }
    EXPECT_GE (blocks, 2) << "seeds for the raw mode";
}
