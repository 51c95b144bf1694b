/*
 * Stores two-way key pairs as XML in the application data folder. In memory a pair is a single
 * "a|b" string: reading builds it with pairOf, and lookups and writing take it apart with
 * splitPair. A change reads the old pairs, filters them and writes the complete list back.
 */
#include "RampBindings.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"

juce::File RampBindings::getFile()
{
    return AppDataFolder::location().getChildFile ("RampBindings.xml");
}

juce::String RampBindings::pairOf (const juce::String& x, const juce::String& y)
{
    // The fixed order makes a pair the same text whichever key comes first: "r2" with "r1" gives
    // "r1|r2", so duplicates can be found by comparing strings.
    return x.compare (y) < 0 ? x + "|" + y : y + "|" + x;
}

bool RampBindings::splitPair (const juce::String& entry, juce::String& a, juce::String& b)
{
    const int bar = entry.indexOfChar ('|');
    // Covers both a missing bar (-1) and an empty first key (0).
    if (bar <= 0)
        return false;
    a = entry.substring (0, bar);
    b = entry.substring (bar + 1);
    return true;
}

juce::StringArray RampBindings::readPairs()
{
    juce::StringArray pairs;
    const auto xml = StrictXml::parse (getFile(), maxFileBytes);
    if (xml == nullptr || ! xml->hasTagName ("RampBindings"))
        return pairs;
    for (auto* pair : xml->getChildWithTagNameIterator ("Pair"))
    {
        const auto a = pair->getStringAttribute ("a"), b = pair->getStringAttribute ("b");
        if (a.isNotEmpty() && b.isNotEmpty() && a != b)
            pairs.addIfNotAlreadyThere (pairOf (a, b));
    }
    return pairs;
}

void RampBindings::writePairs (const juce::StringArray& pairs)
{
    juce::XmlElement document ("RampBindings");
    for (const auto& entry : pairs)
    {
        juce::String a, b;
        if (! splitPair (entry, a, b))
            continue;
        auto* pair = document.createNewChildElement ("Pair");
        pair->setAttribute ("a", a);
        pair->setAttribute ("b", b);
    }
    getFile().getParentDirectory().createDirectory();
    document.writeTo (getFile());
}

juce::String RampBindings::getPartner (const juce::String& key)
{
    if (key.isEmpty())
        return {};
    for (const auto& entry : readPairs())
    {
        juce::String a, b;
        splitPair (entry, a, b);
        if (a == key)
            return b;
        if (b == key)
            return a;
    }
    return {};
}

void RampBindings::setBinding (const juce::String& key, const juce::String& partner)
{
    if (key.isEmpty())
        return;

    juce::StringArray pairs;
    // With an empty partner, or the key itself, no pair is added and the rewrite merely unbinds
    // the key.
    if (partner.isNotEmpty() && partner != key)
        pairs.add (pairOf (key, partner));
    for (const auto& entry : readPairs())
    {
        juce::String a, b;
        splitPair (entry, a, b);
        // A key has at most one partner after this: with "A|B" and "C|D" stored, binding A to C
        // drops both and leaves "A|C", so B and D end up unbound.
        const bool touchesThisBinding = a == key || a == partner || b == key || b == partner;
        if (! touchesThisBinding)
            pairs.add (entry);
    }
    writePairs (pairs);
}
