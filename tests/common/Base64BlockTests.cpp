/*
 * Checks that Base64 text written by juce::MemoryBlock decodes to the same bytes and that
 * malformed or impossible size prefixes are refused.
 */
#include "plugin/common/Base64Block.h"

#include <gtest/gtest.h>

TEST (Base64Block, ReadsTheFrameworksFormAndRefusesSizesItsTextCannotHold)
{
    juce::MemoryBlock original ("state bytes", 11);
    juce::MemoryBlock decoded;
    ASSERT_TRUE (Base64Block::decode (original.toBase64Encoding(), decoded));
    EXPECT_EQ (decoded, original);

    for (const char* hostile : { "-1.AAAA", "2000000000.AAAA", "99999999999.A", "12.AB", ".AAAA", "4", "1e3.AAAA", "" })
    {
        // Refilled each round, so the emptiness check proves that a failed decode clears old
        // content.
        decoded = original;
        EXPECT_FALSE (Base64Block::decode (hostile, decoded)) << hostile;
        EXPECT_TRUE (decoded.isEmpty()) << hostile;
    }
}
