/*
 * Builds the test archives: entries are made in memory, as XML or raw preset bytes, and
 * `writeArchive` zips them into a file in the `s1` folder of the home directory. `makeVstPreset`
 * and `gainState` supply the preset bytes.
 */
#include "StudioOneFixtures.h"

namespace StudioOneFixtures
{
const char* const gainClassId = "56494E54544553544649585400000001";

// Puts a UTF-8 byte-order mark first, so an empty `xml` still gives a three-byte entry.
Entry xmlEntry (const juce::String& name, const juce::String& xml)
{
    juce::MemoryBlock data;
    data.append ("\xef\xbb\xbf", 3);
    data.append (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    return { name, data, true };
}

Entry presetEntry (const juce::String& name, const juce::MemoryBlock& data)
{
    return { name, data, false };
}

juce::File writeArchive (const juce::String& fileName, const std::vector<Entry>& entries)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("s1").getChildFile (fileName);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an archive from an earlier run must go
    // first.
    file.deleteFile();

    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.data, true), e.deflate ? 9 : 0, e.name, juce::Time::getCurrentTime());

    juce::FileOutputStream out (file);
    builder.writeToStream (out, nullptr);
    return file;
}

// `classId` must be 32 bytes long, as that many are read. With the 16-byte `gainState`, the state
// starts at 48 and the chunk list at 64.
juce::MemoryBlock makeVstPreset (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    const juce::int64 dataStart = 48;
    out.writeInt64 (dataStart + (juce::int64) componentState.getSize());
    out.write (componentState.getData(), componentState.getSize());

    out.write ("List", 4);
    out.writeInt (2);
    out.write ("Comp", 4);
    out.writeInt64 (dataStart);
    out.writeInt64 ((juce::int64) componentState.getSize());
    out.write ("Cont", 4); // Studio One often leaves it empty
    out.writeInt64 (dataStart + (juce::int64) componentState.getSize());
    out.writeInt64 (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock gainState (double value)
{
    juce::MemoryOutputStream out;
    out.write ("VTST", 4);
    out.writeInt (1);
    out.writeDouble (value);
    return out.getMemoryBlock();
}
} // namespace StudioOneFixtures
