// The chain preset's file: names both platforms' file systems take, a write that never
// leaves half a file, a strict read, and the library's folders.
#include "plugin/presets/ChainPresetFile.h"
#include "plugin/presets/ChainPresetLibrary.h"

#include <gtest/gtest.h>

namespace
{
// Checks how preset names are cleaned, how a preset is written and read back, and how a folder of
// presets is listed and sorted. The name test needs no disk, so it is a plain TEST; the others use
// the fixture, which gives each one its own empty folder and removes it afterwards. Broken input
// is expected to come back as a null pointer, an empty name or an empty list.
juce::String presetUtf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

class ChainPresetFileTest : public ::testing::Test
{
protected:
    // Only supplies a unique path; SetUp makes the directory there. It must stay declared before
    // folder, whose initialiser reads it. TearDown deletes recursively because a plain file delete
    // cannot remove a directory that still has contents.
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST (ChainPresetFile, NamesAreSanitisedForBothPlatformsFileSystems)
{
    struct Case
    {
        juce::String name, expected;
    };
    const juce::String longChinese = juce::String::repeatedString (presetUtf8 (u8"链"), 100); // 300 bytes
    // Device names match in any case, and the underscore goes after the stem: "Com1.chain" gives
    // "Com1_.chain". The last case ties the table to the limit: 199 y's plus " . z" is 203 bytes,
    // so only a limit from 199 to 202 leaves exactly the y's after trimming.
    const Case cases[] {
        { "Lead vocal", "Lead vocal" },
        { presetUtf8 (u8"主唱 / 混响"), presetUtf8 (u8"主唱 _ 混响") },
        { "a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j" },
        { "tab\there\nnewline", "tab_here_newline" },
        { "  spaced out. . ", "spaced out" },
        { "...", "" },
        { "", "" },
        { "CON", "CON_" },
        { "nul", "nul_" },
        { "Com1.chain", "Com1_.chain" },
        { "LPT9", "LPT9_" },
        { "COM0", "COM0" },     // only COM1 … COM9 are devices
        { "CONSOLE", "CONSOLE" },
        { "aux .x", "aux_.x" },
        { juce::String::repeatedString ("x", 250), juce::String::repeatedString ("x", ChainPresetFile::maxNameBytes) },
        { longChinese, juce::String::repeatedString (presetUtf8 (u8"链"), ChainPresetFile::maxNameBytes / 3) },
        { juce::String::repeatedString ("y", 199) + " . z", juce::String::repeatedString ("y", 199) }, // cut, then trimmed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        const auto clean = ChainPresetFile::sanitisedName (c.name);
        EXPECT_EQ (clean, c.expected);
        // The limit counts bytes, not characters: each "链" takes three, so the long name keeps
        // maxNameBytes / 3 whole characters and none is split.
        EXPECT_LE (clean.getNumBytesAsUTF8(), (size_t) ChainPresetFile::maxNameBytes);
    }
}

TEST_F (ChainPresetFileTest, AWrittenPresetReadsBackWholeAndReplacesTheOldFileWithNothingLeftBeside)
{
    juce::XmlElement preset ("VintaroState");
    preset.setAttribute ("monoProcessing", 1);
    preset.createNewChildElement ("ChainSlot")->setAttribute ("displayName", presetUtf8 (u8"主音 & <混响>"));
    const auto file = folder.getChildFile (presetUtf8 (u8"链 1") + ChainPresetFile::extension);
    // An existing file at the target makes the write below a replacement, not a first save.
    ASSERT_TRUE (file.replaceWithText ("old"));

    ASSERT_TRUE (ChainPresetFile::write (preset, file));
    const auto read = ChainPresetFile::read (file);
    ASSERT_NE (read, nullptr);
    // With false, attribute order must match as well as content.
    EXPECT_TRUE (read->isEquivalentTo (&preset, false));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "a temporary file stayed";

    // A folder that cannot be made (a file stands in its place) fails, leaving nothing.
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("a file"));
    EXPECT_FALSE (ChainPresetFile::write (preset, blocked.getChildFile ("x.vintarochain")));
    EXPECT_EQ (blocked.loadFileAsString(), "a file");
}

TEST_F (ChainPresetFileTest, FilesThatAreNotWholeStrictXmlReadAsNothing)
{
    const auto whole = juce::String ("<VintaroState><ChainSlot pluginPath=\"/x.vst3\" displayName=\"A\"/></VintaroState>");
    struct Case
    {
        const char* what;
        // Raw bytes rather than a juce::String, so the malformed UTF-8 reaches the disk unchanged.
        // Its length is explicit: 17 bytes through the opening quote, two bad ones, three to
        // close, 22 in all.
        juce::MemoryBlock bytes;
    };
    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    const Case cases[] {
        { "empty", {} },
        { "cut short", text (whole.substring (0, whole.length() - 10)) },
        { "bad UTF-8", juce::MemoryBlock ("<VintaroState a=\"\xff\xfe\"/>", 22) },
        { "not XML", text ("just some text") },
        { "an entity the file declares", text ("<!DOCTYPE a [<!ENTITY e \"x\">]><VintaroState a=\"&e;\"/>") },
        { "two roots", text (whole + whole) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("broken.vintarochain");
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (ChainPresetFile::read (file), nullptr);
    }
    EXPECT_EQ (ChainPresetFile::read (folder.getChildFile ("missing.vintarochain")), nullptr);
    // Unlike the missing file, this path exists, so an existence check alone would not be enough
    // to return null.
    EXPECT_EQ (ChainPresetFile::read (folder), nullptr);
}

TEST_F (ChainPresetFileTest, TheLibraryListsPresetsByNameWithSubFoldersAsGroupsAndSavesAtTheTop)
{
    for (auto* path : { "b.vintarochain", "a10.vintarochain", "a9.vintarochain", "notes.txt", "Live/x.vintarochain",
                        "Live/Deep/y.vintarochain", "Empty/readme.txt" })
    {
        ASSERT_TRUE (folder.getChildFile (path).getParentDirectory().createDirectory());
        ASSERT_TRUE (folder.getChildFile (path).replaceWithText ("<VintaroState/>"));
    }
    const ChainPresetLibrary library (folder);
    const auto tree = library.list();

    juce::StringArray top;
    for (const auto& f : tree.presets)
        top.add (ChainPresetLibrary::nameOf (f));
    // Numbers in names compare by value, so a9 precedes a10; notes.txt is filtered out by its
    // extension.
    EXPECT_EQ (top.joinIntoString (","), "a9,a10,b");
    ASSERT_EQ (tree.folders.size(), 1u) << "a folder without presets is left out";
    EXPECT_EQ (tree.folders[0].name, "Live");
    ASSERT_EQ (tree.folders[0].folders.size(), 1u);
    EXPECT_EQ (tree.folders[0].folders[0].presets.size(), 1u);

    EXPECT_EQ (library.fileFor ("CON"), folder.getChildFile ("CON_.vintarochain"));

    // The same order on every platform, Chinese names included.
    const juce::String vocal (juce::CharPointer_UTF8 (u8"人声")), bass (juce::CharPointer_UTF8 (u8"贝斯"));
    juce::StringArray names { vocal, "song 10", "Drums", "song 2", bass, "drums", "song 02", "Song 3" };
    std::sort (names.begin(), names.end(), ChainPresetLibrary::comesBefore);
    // Letter case and leading zeros only break ties: "Drums" before "drums", "song 02" before
    // "song 2". std::sort is not stable, so comesBefore must settle such pairs itself. The Chinese
    // names come last, in code point order.
    EXPECT_EQ (names.joinIntoString (","), "Drums,drums,song 02,song 2,Song 3,song 10," + vocal + "," + bass);
    // Trimming leaves no name here, so the result is a null File, not a file called just
    // ".vintarochain".
    EXPECT_EQ (library.fileFor (" .. "), juce::File());
    EXPECT_TRUE (ChainPresetLibrary (folder.getChildFile ("none")).list().isEmpty());
}
