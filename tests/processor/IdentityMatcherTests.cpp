/*
 * Runs a table of lookups through IdentityMatcher::choose and checks three results for each: the
 * index chosen, how many candidates were counted, and whether the choice stayed ambiguous. The
 * rows step through the order of precedence, from id to name to a lone candidate to the first of
 * many.
 */
#include "plugin/processor/IdentityMatcher.h"

#include <gtest/gtest.h>

TEST (IdentityMatcher, IdFirstThenNameThenTheOnlyOneThenFirstOrNone)
{
    auto describe = [] (const char* name, int uid) {
        juce::PluginDescription d;
        d.name = name;
        d.uniqueId = uid;
        return d;
    };
    const juce::Array<juce::PluginDescription> shell { describe ("A", 11), describe ("B", 22), describe ("C", 33) };
    const juce::Array<juce::PluginDescription> single { describe ("A", 11) };

    struct Case
    {
        const juce::Array<juce::PluginDescription>* candidates;
        int uid;
        const char* name;
        bool firstOfMany;
        // chosen is a zero-based index, or -1 for none. An id match stops the count: uid 22 sits
        // at index 1, so counted is 2. Without one the whole list is counted, here 3.
        int chosen, counted;
        bool ambiguous;
    };
    const Case cases[] = {
        { &shell, 22, "", false, 1, 2, false },     // id, counted up to it
        { &shell, 22, "C", false, 1, 2, false },    // id wins over name
        { &shell, 0, "c", false, 2, 3, false },     // name, any letter case
        { &shell, 99, "Z", false, -1, 3, true },    // nothing to choose by
        { &shell, 99, "Z", true, 0, 3, false },     // browsing takes the first
        { &single, 99, "Z", false, 0, 1, false },   // the only one
        { &shell, 0, "", false, -1, 3, true },
    };
    for (const auto& c : cases)
    {
        const auto m = IdentityMatcher::choose (*c.candidates, c.uid, c.name, c.firstOfMany);
        EXPECT_EQ (m.chosen, c.chosen) << c.uid << " " << c.name;
        EXPECT_EQ (m.counted, c.counted) << c.uid << " " << c.name;
        EXPECT_EQ (m.ambiguous, c.ambiguous) << c.uid << " " << c.name;
    }
    // An empty list has no first entry to fall back on, so even firstOfMany gives -1.
    EXPECT_EQ (IdentityMatcher::choose ({}, 11, "A", true).chosen, -1);
}
