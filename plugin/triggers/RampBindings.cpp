/*
 * Stores ramp key pairs in an XML file behind a process-wide cache. Lookups go through readPairs,
 * which compares a fresh stamp of the file with the cached one and parses only when they differ.
 * Changes go through setBinding, which builds the complete new list and hands it to writePairs;
 * that rewrites the file and refreshes the cache under the same lock. Pairs travel as "a|b"
 * strings, joined by pairOf and taken apart by splitPair.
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
    // Ordering the keys makes the pair independent of argument order: ("B", "A") and ("A", "B")
    // both give "A|B", so duplicates can be found by plain string comparison.
    return x.compare (y) < 0 ? x + "|" + y : y + "|" + x;
}

bool RampBindings::splitPair (const juce::String& entry, juce::String& a, juce::String& b)
{
    const int bar = entry.indexOfChar ('|');
    // Covers both no bar (-1) and an empty first key (0). Later bars stay in b: "x|y|z" gives "x"
    // and "y|z".
    if (bar <= 0)
        return false;
    a = entry.substring (0, bar);
    b = entry.substring (bar + 1);
    return true;
}

RampBindings::FileStamp RampBindings::FileStamp::of (const juce::File& file)
{
    FileStamp stamp;
    stamp.path = file.getFullPathName();
    stamp.exists = file.existsAsFile();
    // A missing file keeps zero time and size, so two stamps of the same absent path compare equal
    // and its empty result stays cached.
    if (stamp.exists)
    {
        stamp.modified = file.getLastModificationTime().toMilliseconds();
        stamp.size = file.getSize();
    }
    return stamp;
}

bool RampBindings::FileStamp::operator== (const FileStamp& other) const
{
    return path == other.path && exists == other.exists && modified == other.modified && size == other.size;
}

RampBindings::Cache& RampBindings::cache()
{
    static Cache instance;
    return instance;
}

int RampBindings::getFileReads()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> lock (c.lock);
    return c.fileReads;
}

juce::StringArray RampBindings::usablePairs (const juce::XmlElement& document)
{
    juce::StringArray pairs;
    if (! document.hasTagName ("RampBindings"))
        return pairs;
    for (auto* pair : document.getChildWithTagNameIterator ("Pair"))
    {
        const auto a = pair->getStringAttribute ("a"), b = pair->getStringAttribute ("b");
        if (a.isNotEmpty() && b.isNotEmpty() && a != b)
            pairs.addIfNotAlreadyThere (pairOf (a, b));
    }
    return pairs;
}

juce::StringArray RampBindings::parsePairs (const juce::File& file)
{
    const auto xml = StrictXml::parse (file, maxFileBytes);
    return xml != nullptr ? usablePairs (*xml) : juce::StringArray();
}

juce::StringArray RampBindings::readPairs()
{
    auto& c = cache();
    const auto file = getFile();
    const std::lock_guard<std::mutex> lock (c.lock);
    // Stamped before parsing: if the file changes in between, the cache holds the older stamp and
    // the next lookup reads again.
    const auto stamp = FileStamp::of (file);
    if (! c.valid || ! (stamp == c.stamp))
    {
        c.pairs = stamp.exists ? parsePairs (file) : juce::StringArray();
        c.fileReads += stamp.exists ? 1 : 0;
        c.stamp = stamp;
        c.valid = true;
    }
    // Returned by value, so callers walk their own copy after the lock is released.
    return c.pairs;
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
    auto& c = cache();
    const auto file = getFile();
    const std::lock_guard<std::mutex> lock (c.lock);
    file.getParentDirectory().createDirectory();
    // What was written is what a read would give; a failed write leaves the next lookup to
    // read whatever the file now holds.
    c.valid = document.writeTo (file);
    c.stamp = FileStamp::of (file);
    // Filtered like a parsed file, so entries with an empty or repeated key do not linger in the
    // cache.
    c.pairs = usablePairs (document);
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
    if (partner.isNotEmpty() && partner != key)
        pairs.add (pairOf (key, partner));
    // Each key keeps at most one partner: with "A|B" and "C|D" stored, binding A to C leaves just
    // "A|C". An empty partner matches no stored key, so only the pair of key is dropped. The cache
    // lock must not be held here, as readPairs and writePairs each take it.
    for (const auto& entry : readPairs())
    {
        juce::String a, b;
        splitPair (entry, a, b);
        const bool touchesThisBinding = a == key || a == partner || b == key || b == partner;
        if (! touchesThisBinding)
            pairs.add (entry);
    }
    writePairs (pairs);
}
