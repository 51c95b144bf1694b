#pragma once

#include <juce_core/juce_core.h>

/** Reads Studio One chain presets (".multipreset", ".fxchain") and songs (".song"): ZIP
    archives whose VST3 inserts can be taken over with their ".vstpreset" states. Reads only;
    nothing is extracted to disk and no plug-in is loaded.

    The archive is outside input: entry names are never used as paths, and what is read is
    capped per entry and in total; XML entries are read by StrictXml, which also caps their
    nesting depth. */
namespace StudioOneChainImport
{
struct ChainInsert
{
    juce::String name;
    juce::String classId;     // 32 characters, upper case
    int uniqueId = 0;         // 0 when classId is not hexadecimal
    juce::MemoryBlock presetData;
};

struct Chain
{
    juce::String name;
    std::vector<ChainInsert> inserts;
    juce::StringArray skipped;
};

struct ParsedFile
{
    std::vector<Chain> chains;
    juce::String error;
};

/** Limits that keep a hostile archive from exhausting memory or time. */
struct Limits
{
    int maxEntries = 20000;
    size_t maxEntryBytes = 64 * 1024 * 1024;
    size_t maxTotalBytes = 256 * 1024 * 1024;
};

ParsedFile parseFile (const juce::File& file, const Limits& limits = {});

/** What the parser has left to read from one archive. */
struct ReadBudget
{
    Limits limits;
    size_t bytesLeft = limits.maxTotalBytes;
};

void parsePresetParts (juce::ZipFile& archive, const juce::String& chainName, ParsedFile& result, ReadBudget& budget);
void parseSong (juce::ZipFile& archive, ParsedFile& result, ReadBudget& budget);

/** Reads the first entry of exactly that name whole; false when missing, empty or over budget. */
bool readZipEntry (juce::ZipFile& archive, const juce::String& entryName, juce::MemoryBlock& data, ReadBudget& budget);

/** The VST3 unique id of a class id written as 32 hex digits (first byte most significant
    in each word); 0 for anything else. */
int uniqueIdFromClassId (const juce::String& classId);

Chain& findOrAddChain (ParsedFile& result, const juce::String& name);

/** The class id of a ".vstpreset" (upper case), or empty when its header is not one. */
juce::String classIdOfPreset (const juce::MemoryBlock& data);
} // namespace StudioOneChainImport
