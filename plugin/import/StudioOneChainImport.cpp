/*
 * Reads a chain archive or a song into named chains of VST3 inserts, with a list of what had to be
 * skipped. parseFile opens the ZIP, picks the parser by the XML entry it finds and passes one
 * ReadBudget through all reads, so the XML and the preset states draw on the same total. Both
 * parsers load each state through readZipEntry and let makeInsert take the class id from its
 * header. A container that cannot be used sets the error, whereas a single unreadable preset only
 * adds to its chain's skipped list.
 */
#include "StudioOneChainImport.h"

#include "plugin/common/StrictXml.h"

#include <algorithm>
#include <cstring>

namespace StudioOneChainImport
{
namespace
{
// The plain const char* constructor of juce::String is meant for ASCII, so the UTF-8 literals need
// this explicit wrapper.
juce::String chineseText (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

/** Reads an XML entry and parses it; none when it cannot be read or parsed safely. */
std::unique_ptr<juce::XmlElement> readXmlEntry (juce::ZipFile& archive, const juce::String& name, ReadBudget& budget,
                                                bool& couldRead)
{
    juce::MemoryBlock bytes;
    // couldRead lets the caller tell an entry that was missing, empty or over budget from one that
    // was read but did not parse; both return null.
    couldRead = readZipEntry (archive, name, bytes, budget);
    if (! couldRead)
        return nullptr;
    // The entry is already within the budget; the parser caps its nesting.
    return StrictXml::parse (bytes.getData(), bytes.getSize(), budget.limits.maxEntryBytes);
}

/** A value of a PresetPart: a child with id = key gives its value, else the own attribute. */
juce::String presetPartValue (const juce::XmlElement& part, const juce::String& key)
{
    // The first child with a matching id decides, even if its value is empty; the part's own
    // attribute is used only when no child matches.
    for (auto* child : part.getChildIterator())
        if (child->getStringAttribute ("id") == key)
            return child->getStringAttribute ("value");
    return part.getStringAttribute (key);
}

bool makeInsert (const juce::String& name, juce::MemoryBlock data, ChainInsert& insert)
{
    // The id must be read before data is moved into the insert. A false return leaves insert
    // untouched; an id that is not hexadecimal still makes an insert, with uniqueId 0.
    const auto classId = classIdOfPreset (data);
    if (classId.isEmpty())
        return false;
    insert = { name, classId, uniqueIdFromClassId (classId), std::move (data) };
    return true;
}

struct InsertInfo
{
    juce::String presetType, name, subCategory;
};

// Walks the tree depth first. channel and info are copies, so what a subtree finds never leaks
// back to its parent. Within one element, info from a ghostData child applies to that child and to
// the siblings after it, so the ghostData has to come before the presetPath it describes.
void walkSong (const juce::XmlElement& element, juce::String channel, InsertInfo info, juce::ZipFile& archive,
               ParsedFile& result, ReadBudget& budget)
{
    // The label wins over the name; a channel element with neither keeps the name of the enclosing
    // channel.
    if (element.getTagName().endsWith ("Channel"))
    {
        auto label = element.getStringAttribute ("label");
        if (label.isEmpty())
            label = element.getStringAttribute ("name");
        if (label.isNotEmpty())
            channel = label;
    }

    if (element.hasTagName ("String") && element.getStringAttribute ("x:id") == "presetPath" && channel.isNotEmpty())
    {
        const auto path = element.getStringAttribute ("text");
        if (info.presetType == "vstpreset" && path.endsWithIgnoreCase (".vstpreset") && info.subCategory.startsWith ("VST3"))
        {
            juce::MemoryBlock data;
            ChainInsert insert;
            // Without a plug-in name the file name stands in, extension included:
            // "Presets/A/Comp.vstpreset" gives "Comp.vstpreset".
            const auto name = info.name.isNotEmpty() ? info.name : path.fromLastOccurrenceOf ("/", false, false);
            // makeInsert runs only after a successful read. If either step fails, the chain still
            // appears, with a note in skipped.
            if (readZipEntry (archive, path, data, budget) && makeInsert (name, std::move (data), insert))
                findOrAddChain (result, channel).inserts.push_back (std::move (insert));
            else
                findOrAddChain (result, channel).skipped.add (info.name + chineseText (u8"（.vstpreset 读不出）"));
        }
        else if (path.endsWithIgnoreCase (".dsppreset") || path.endsWithIgnoreCase (".fxpreset"))
        {
            findOrAddChain (result, channel).skipped.add (info.name);
        }
    }

    for (auto* child : element.getChildIterator())
    {
        if (child->getStringAttribute ("x:id") == "ghostData")
        {
            info.presetType = child->getStringAttribute ("presetType");
            for (auto* classInfo : child->getChildIterator())
            {
                if (classInfo->getStringAttribute ("x:id") == "classInfo")
                {
                    info.name = classInfo->getStringAttribute ("name");
                    info.subCategory = classInfo->getStringAttribute ("subCategory");
                    break;
                }
            }
        }
        walkSong (*child, channel, info, archive, result, budget);
    }
}
} // namespace

juce::String classIdOfPreset (const juce::MemoryBlock& data)
{
    // The 40 bytes are the four-letter mark, four more bytes and the 32 characters of the class id
    // from offset 8, so the reads below stay inside the block.
    if (data.getSize() < 40 || std::memcmp (data.getData(), "VST3", 4) != 0)
        return {};
    // Outside bytes: anything but 32 ASCII characters is no class id (and bad UTF-8 would be
    // read past its end by the framework's string functions).
    const auto* id = static_cast<const char*> (data.getData()) + 8;
    // The test also rejects zero bytes, which would end the string before its 32nd character.
    if (! std::all_of (id, id + 32, [] (char c) { return c > 0 && (unsigned char) c < 0x80; }))
        return {};
    return juce::String (id, 32).toUpperCase();
}

int uniqueIdFromClassId (const juce::String& classId)
{
    if (classId.length() != 32 || ! classId.containsOnly ("0123456789abcdefABCDEF"))
        return 0;

    // Unsigned arithmetic lets the hash wrap on overflow. The words 00000001, 00000002, 00000003
    // and 00000004 give 1, then 33, 1026 and 31810.
    juce::uint32 hash = 0;
    for (int word = 0; word < 4; ++word)
        hash = hash * 31 + (juce::uint32) classId.substring (word * 8, word * 8 + 8).getHexValue64();
    return (int) hash;
}

// Equal names share one chain, so two song channels with the same label are merged. The reference
// points into a vector: adding another chain can invalidate it, so use it before the next call.
Chain& findOrAddChain (ParsedFile& result, const juce::String& name)
{
    for (auto& chain : result.chains)
        if (chain.name == name)
            return chain;
    result.chains.push_back ({ name, {}, {} });
    return result.chains.back();
}

bool readZipEntry (juce::ZipFile& archive, const juce::String& entryName, juce::MemoryBlock& data, ReadBudget& budget)
{
    data.reset();
    const int index = archive.getIndexOfFileName (entryName);
    if (index < 0)
        return false;

    // The entry's own size claims are not trusted: reading stops at the budget.
    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (index));
    if (stream == nullptr)
        return false;

    // The tighter limit wins: with 10 MB left in total, an entry may not use its full 64 MB
    // allowance.
    const size_t cap = juce::jmin (budget.limits.maxEntryBytes, budget.bytesLeft);
    char chunk[65536];
    for (;;)
    {
        const int got = stream->read (chunk, sizeof (chunk));
        if (got <= 0)
            break;
        if (data.getSize() + (size_t) got > cap)
        {
            data.reset();
            // Going over either limit spends the whole budget, so each later read in this archive
            // fails as well instead of decompressing more data.
            budget.bytesLeft = 0;
            return false;
        }
        data.append (chunk, (size_t) got);
    }
    budget.bytesLeft -= data.getSize();
    return data.getSize() > 0;
}

void parsePresetParts (juce::ZipFile& archive, const juce::String& chainName, ParsedFile& result, ReadBudget& budget)
{
    bool couldRead = false;
    const auto xml = readXmlEntry (archive, "presetparts.xml", budget, couldRead);
    if (! couldRead)
    {
        result.error = chineseText (u8"容器里读不到 presetparts.xml");
        return;
    }
    if (xml == nullptr)
    {
        result.error = "presetparts.xml " + chineseText (u8"解析失败");
        return;
    }

    // The chain is added only after the XML has parsed, and it stays even if no part yields an
    // insert. Its reference remains valid in the loop because no other chain is added there.
    auto& chain = findOrAddChain (result, chainName);
    for (auto* part : xml->getChildWithTagNameIterator ("PresetPart"))
    {
        const auto className = presetPartValue (*part, "Class:Name");
        const auto dataFile = presetPartValue (*part, "Preset:DataFile");
        if (! dataFile.endsWithIgnoreCase (".vstpreset"))
        {
            chain.skipped.add (className);
            continue;
        }

        juce::MemoryBlock data;
        if (! readZipEntry (archive, dataFile, data, budget))
        {
            chain.skipped.add (className + chineseText (u8"（状态文件缺失）"));
            continue;
        }

        ChainInsert insert;
        if (makeInsert (className, std::move (data), insert))
            chain.inserts.push_back (std::move (insert));
        else
            chain.skipped.add (className + chineseText (u8"（.vstpreset 头不认）"));
    }
}

void parseSong (juce::ZipFile& archive, ParsedFile& result, ReadBudget& budget)
{
    bool couldRead = false;
    const auto xml = readXmlEntry (archive, "Devices/audiomixer.xml", budget, couldRead);
    if (! couldRead)
    {
        result.error = chineseText (u8"容器里读不到 Devices/audiomixer.xml");
        return;
    }
    if (xml == nullptr)
    {
        result.error = "audiomixer.xml " + chineseText (u8"解析失败");
        return;
    }
    // The walk starts without a channel name, and a preset path found before any channel is named
    // is ignored.
    walkSong (*xml, {}, {}, archive, result, budget);
}

ParsedFile parseFile (const juce::File& file, const Limits& limits)
{
    ParsedFile result;
    if (! file.existsAsFile())
    {
        result.error = chineseText (u8"文件不存在：") + file.getFullPathName();
        return result;
    }

    juce::ZipFile archive (file);
    // A file that is not a ZIP shows up as an archive with no entries, so the zero test covers it.
    if (archive.getNumEntries() == 0 || archive.getNumEntries() > limits.maxEntries)
    {
        result.error = chineseText (u8"不是 Studio One 的链/工程容器（ZIP 打不开）");
        return result;
    }

    ReadBudget budget { limits };
    // presetparts.xml is tried first and decides the format, even if the archive holds a mixer
    // entry too.
    if (archive.getIndexOfFileName ("presetparts.xml") >= 0)
        parsePresetParts (archive, file.getFileNameWithoutExtension(), result, budget);
    else if (archive.getIndexOfFileName ("Devices/audiomixer.xml") >= 0)
        parseSong (archive, result, budget);
    else
        result.error = chineseText (u8"容器里既没有 presetparts.xml 也没有 audiomixer.xml，不像 Studio One 的链存档");

    if (result.error.isNotEmpty())
        result.chains.clear();
    return result;
}
} // namespace StudioOneChainImport
