// The bindings file is read when it changes, not on every partner lookup: real files in the
// application-data folder, replaced as another process replaces them.
#include "plugin/common/AppDataFolder.h"
#include "plugin/triggers/RampBindings.h"

#include <gtest/gtest.h>

namespace
{
class RampBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppDataFolder::get();
        RampBindings::getFile().deleteFile();
    }
    void TearDown() override { RampBindings::getFile().deleteFile(); }

    /** Replaces the file as another process's write does: a new file moved over it. */
    static void writeFromElsewhere (const juce::String& text, juce::Time modified)
    {
        const auto file = RampBindings::getFile();
        const auto fresh = file.getSiblingFile ("RampBindings.other.xml");
        ASSERT_TRUE (fresh.replaceWithText (text));
        ASSERT_TRUE (fresh.setLastModificationTime (modified));
        ASSERT_TRUE (fresh.moveFileTo (file));
    }
};
} // namespace

TEST_F (RampBindingsTest, RepeatedLookupsReadTheFileOnceAndOwnWritesNotAtAll)
{
    RampBindings::setBinding ("1000000:1", "1000000:2");
    const int reads = RampBindings::getFileReads();
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ (RampBindings::getPartner ("1000000:1"), "1000000:2");
        ASSERT_EQ (RampBindings::getPartner ("1000000:2"), "1000000:1");
        ASSERT_EQ (RampBindings::getPartner ("1000000:3"), "");
    }
    RampBindings::setBinding ("1000000:3", "1000000:4");
    EXPECT_EQ (RampBindings::getPartner ("1000000:4"), "1000000:3");
    EXPECT_EQ (RampBindings::getPartner ("1000000:1"), "1000000:2");
    // setBinding reads before it writes: the pairs it keeps came from the cache too.
    EXPECT_EQ (RampBindings::getFileReads(), reads);
}

TEST_F (RampBindingsTest, AFileReplacedByAnotherWriterIsSeenAtTheNextLookup)
{
    RampBindings::setBinding ("1000000:1", "1000000:2");
    const auto ownWrite = RampBindings::getFile().getLastModificationTime();
    const auto pairOf = [] (const char* b) { return juce::String ("<RampBindings><Pair a=\"1000000:1\" b=\"") + b + "\"/></RampBindings>"; };

    // Each replaces the last: the same size at a later time, another size at the same time.
    struct Case
    {
        juce::String text;
        juce::int64 laterMs;
        const char* partner;
    };
    const Case cases[] = {
        { pairOf ("1000000:7"), 2000, "1000000:7" },
        { pairOf ("1000000:8"), 4000, "1000000:8" },
        { pairOf ("1000000:99"), 4000, "1000000:99" },
        { "<RampBindings/>", 6000, "" },
        { "not xml at all", 8000, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        writeFromElsewhere (c.text, ownWrite + juce::RelativeTime::milliseconds (c.laterMs));
        const int reads = RampBindings::getFileReads();
        EXPECT_EQ (RampBindings::getPartner ("1000000:1"), c.partner);
        EXPECT_EQ (RampBindings::getPartner ("1000000:1"), c.partner);
        EXPECT_EQ (RampBindings::getFileReads(), reads + 1);
    }

    RampBindings::getFile().deleteFile();
    EXPECT_EQ (RampBindings::getPartner ("1000000:1"), "");
}
