/*
 * Drives the Studio One chain importer end to end: most tests build a ZIP archive with the
 * fixtures, pass it to `S1::parseFile` and compare the returned error, chains, inserts and skipped
 * names. A chain's `skipped` list carries the reason after the name in full-width brackets, so the
 * expected strings are exact, Chinese text included. One test calls the class id functions
 * directly, and the last one feeds a parsed chain to a processor and listens to the result.
 * Archives are real files in one shared folder, so each test uses its own file names.
 */
#include "import/StudioOneFixtures.h"
#include "plugin/import/StudioOneChainImport.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace StudioOneFixtures;
namespace S1 = StudioOneChainImport;

namespace
{
// Non-ASCII text has to go through `CharPointer_UTF8`, because juce::String's plain `const char*`
// constructor expects ASCII only.
juce::String zh (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

// Takes finished juce::String values, so expected lists can hold names joined with a reason at run
// time, not just literals.
juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add (item);
    return result;
}

// Every call builds the same bytes again, so a test can compare parsed preset data with a second
// call instead of keeping the first block.
juce::MemoryBlock validPreset() { return makeVstPreset (gainClassId, gainState (0.8)); }

juce::String presetParts (const juce::String& parts) { return "<PresetParts>" + parts + "</PresetParts>"; }
} // namespace

// The parts give their attributes in two ways, as child `Attribute` elements with id and value and
// as direct XML attributes, and both must be read. Inserts keep the order of the parts, and the
// chain is named after the file without its extension.
TEST (StudioOneChainImport, AChainPresetListsItsVst3InsertsAndSkipsTheRest)
{
    const auto file = writeArchive ("Vocal Chain.multipreset", {
        xmlEntry ("presetparts.xml", presetParts (
            "<PresetPart><Attribute id=\"Class:Name\" value=\"Gain A\"/><Attribute id=\"Preset:DataFile\" value=\"Presets/Channels/V/1 - Gain A.vstpreset\"/></PresetPart>"
            "<PresetPart Class:Name=\"Pro EQ\" Preset:DataFile=\"Presets/Channels/V/2 - Pro EQ.fxpreset\"/>"
            "<PresetPart Class:Name=\"Gain B\" Preset:DataFile=\"Presets/Channels/V/3 - Gain B.vstpreset\"/>")),
        presetEntry ("Presets/Channels/V/1 - Gain A.vstpreset", validPreset()),
        presetEntry ("Presets/Channels/V/3 - Gain B.vstpreset", validPreset()),
        xmlEntry ("Devices/audiomixer.xml", "<MixerConsole/>") });

    const auto parsed = S1::parseFile (file);
    EXPECT_EQ (parsed.error, "");
    // Assert, not expect: going on with an empty vector would index past its end in the next line.
    ASSERT_EQ (parsed.chains.size(), 1u);
    const auto& chain = parsed.chains[0];
    EXPECT_EQ (chain.name, "Vocal Chain");
    ASSERT_EQ (chain.inserts.size(), 2u);
    EXPECT_EQ (chain.inserts[0].name, "Gain A");
    EXPECT_EQ (chain.inserts[1].name, "Gain B");
    EXPECT_EQ (chain.inserts[0].classId, gainClassId);
    EXPECT_EQ (chain.inserts[0].presetData, validPreset());
    // The archive holds no entry for the .fxpreset, yet the name comes without the missing-file
    // note: the kind of preset already rules it out.
    EXPECT_EQ (chain.skipped, juce::StringArray ({ "Pro EQ" }));
}

// Each part fails in its own way, and none may stop the others from being reported. The chain
// itself still comes back, with no inserts and the five names in the order of the parts.
TEST (StudioOneChainImport, BrokenPresetsEndInTheSkippedList)
{
    // Starts with the right magic but is only 8 bytes long, far short of the 48-byte header.
    juce::MemoryBlock shortPreset ("VST3abcd", 8);
    // Differs from a good preset in its first byte alone, so nothing but the magic check can
    // refuse it.
    auto wrongMagic = validPreset();
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // The last part asks for `E.vstpreset` while the archive holds `e.vstpreset`, which pins entry
    // lookup as case-sensitive. The zero-byte `b.vstpreset` is expected to read the same as an
    // absent entry.
    const auto file = writeArchive ("Broken.fxchain", {
        xmlEntry ("presetparts.xml", presetParts (
            "<PresetPart Class:Name=\"Missing\" Preset:DataFile=\"a.vstpreset\"/>"
            "<PresetPart Class:Name=\"Empty\" Preset:DataFile=\"b.vstpreset\"/>"
            "<PresetPart Class:Name=\"Short\" Preset:DataFile=\"c.vstpreset\"/>"
            "<PresetPart Class:Name=\"Magic\" Preset:DataFile=\"d.vstpreset\"/>"
            "<PresetPart Class:Name=\"Case\" Preset:DataFile=\"E.vstpreset\"/>")),
        presetEntry ("b.vstpreset", {}), presetEntry ("c.vstpreset", shortPreset), presetEntry ("d.vstpreset", wrongMagic),
        presetEntry ("e.vstpreset", validPreset()) });

    const auto parsed = S1::parseFile (file);
    ASSERT_EQ (parsed.chains.size(), 1u);
    EXPECT_TRUE (parsed.chains[0].inserts.empty());
    EXPECT_EQ (parsed.chains[0].skipped,
               strings ({ juce::String ("Missing") + zh (u8"（状态文件缺失）"), juce::String ("Empty") + zh (u8"（状态文件缺失）"),
                                    juce::String ("Short") + zh (u8"（.vstpreset 头不认）"), juce::String ("Magic") + zh (u8"（.vstpreset 头不认）"),
                                    juce::String ("Case") + zh (u8"（状态文件缺失）") }));
}

// Two channels labelled Lead merge into one chain, in document order. An empty label falls back to
// the channel's name, and a channel without devices, such as Main, gives no chain.
TEST (StudioOneChainImport, ASongGivesOneChainPerChannelLabel)
{
    // Builds one device node. The classInfo element is left out only if name and subcategory are
    // both empty, so the nameless device below still has one, with an empty name attribute.
    auto device = [] (const juce::String& name, const juce::String& sub, const juce::String& path, const char* type = "vstpreset") {
        return "<Attributes><Attributes x:id=\"ghostData\" presetType=\"" + juce::String (type) + "\">"
               + (name.isEmpty() && sub.isEmpty() ? juce::String() : "<Attributes x:id=\"classInfo\" classID=\"{00000000-0000-0000-0000-000000000000}\" name=\""
                      + name + "\" category=\"AudioEffect\" subCategory=\"" + sub + "\"/>")
               + "</Attributes><String x:id=\"presetPath\" text=\"" + path + "\"/></Attributes>";
    };
    // Devices sit inside an `Inserts` element in the first channel and directly under the channel
    // in the others, so the search can't rely on one fixed depth. The note on Main holds an
    // unusual multi-byte character that must not make the XML fail.
    const juce::String mixer = "<AudioMixer><ChannelGroup name=\"AudioTrack\">"
        "<AudioTrackChannel label=\"Lead\" name=\"Channel01\"><Attributes x:id=\"Inserts\">"
        + device ("Gain One", "VST3|Fx", "Presets/Channels/Lead/1 - Gain One.vstpreset")
        + device ("Pro EQ", "", "Presets/Channels/Lead/2 - Pro EQ.fxpreset", "fxpreset")
        + device ("Old One", "VST2", "Presets/Channels/Lead/3 - Old One.vstpreset")
        + device ("", "VST3", "Presets/Channels/Lead/4 - Nameless.vstpreset")
        + "</Attributes></AudioTrackChannel>"
        "<AudioGroupChannel label=\"Lead\" name=\"Channel02\">"
        + device ("Gain Two", "VST3", "Presets/Channels/Lead2/1 - Gain Two.vstpreset")
        + device ("Broken", "VST3", "Presets/Channels/Lead2/2 - Broken.vstpreset")
        + "</AudioGroupChannel>"
        "<AudioInputChannel label=\"\" name=\"Input L\">" + device ("Channel Strip", "", "Presets/In/1.dsppreset", "dsppreset") + "</AudioInputChannel>"
        "<AudioOutputChannel label=\"Main\" name=\"Channel04\" note=\"" + zh (u8"\uFFF9x") + "\"/>"
        "</ChannelGroup></AudioMixer>";

    const auto file = writeArchive ("Live.song", {
        xmlEntry ("Devices/audiomixer.xml", mixer),
        presetEntry ("Presets/Channels/Lead/1 - Gain One.vstpreset", validPreset()),
        presetEntry ("Presets/Channels/Lead/3 - Old One.vstpreset", validPreset()),
        presetEntry ("Presets/Channels/Lead/4 - Nameless.vstpreset", validPreset()),
        presetEntry ("Presets/Channels/Lead2/1 - Gain Two.vstpreset", validPreset()),
        presetEntry ("Presets/Channels/Lead2/2 - Broken.vstpreset", juce::MemoryBlock ("VST3", 4)) });

    const auto parsed = S1::parseFile (file);
    EXPECT_EQ (parsed.error, "");
    ASSERT_EQ (parsed.chains.size(), 2u);
    const auto& lead = parsed.chains[0];
    EXPECT_EQ (lead.name, "Lead");
    // Two inserts come from the first Lead channel and one from the second.
    ASSERT_EQ (lead.inserts.size(), 3u);
    EXPECT_EQ (lead.inserts[0].name, "Gain One");
    // With no name in classInfo, the last component of the preset path stands in for it.
    EXPECT_EQ (lead.inserts[1].name, "4 - Nameless.vstpreset");
    EXPECT_EQ (lead.inserts[2].name, "Gain Two");
    EXPECT_EQ (lead.skipped, strings ({ juce::String ("Pro EQ"), juce::String ("Broken") + zh (u8"（.vstpreset 读不出）") }));
    EXPECT_EQ (parsed.chains[1].name, "Input L");
    EXPECT_TRUE (parsed.chains[1].inserts.empty());
    EXPECT_EQ (parsed.chains[1].skipped, juce::StringArray ({ "Channel Strip" }));
}

// Ids must equal the ones the plug-in framework reports, since an imported insert is matched to an
// installed plug-in by them. The expected value is taken from the test plug-in's own description,
// not from a constant.
TEST (StudioOneChainImport, ClassIdsGiveTheFrameworksUniqueIds)
{
    const auto gain = TestPlugins::describe ("VintaroTestGain");
    EXPECT_EQ (S1::uniqueIdFromClassId (gainClassId), gain.uniqueId);
    // Hex digits in either case must give the same id.
    EXPECT_EQ (S1::uniqueIdFromClassId (juce::String (gainClassId).toLowerCase()), gain.uniqueId);

    // Anything but exactly 32 hex digits gives 0: a G as the last digit, 8 digits, none, 34
    // digits, and 32 digits split by dashes.
    struct Case { const char* id; };
    for (const auto& c : { Case { "56494E5454455354464958540000000G" }, Case { "56494E54" }, Case { "" },
                           Case { "56494E54544553544649585400000001FF" }, Case { "56494E54-5445-5354-4649-585400000001" } })
        EXPECT_EQ (S1::uniqueIdFromClassId (c.id), 0) << c.id;

    // A preset header's class id: 32 ASCII characters, upper-cased; other bytes give none.
    struct Header { std::string id; juce::String classId; };
    // Explicit lengths keep the zero bytes in the last id, which a plain C string would end at.
    // Each id fills exactly the 32 bytes written below.
    const Header headers[] = {
        { "56494e54544553544649585400000001", gainClassId },
        { std::string (31, 'A') + "\xc3", {} }, // a lead byte cut off by the end of the field
        { std::string ("56494E54\xf7\xa9\xf7\xf7\xf3\x1b}\xd6\x99\xf5\x1b\xdbP\x88\xa3y\x81\xceQ\xb9\x0c\xbe\xae\xe2", 32), {} },
        { std::string ("56494E5454455354", 16) + std::string (16, '\0'), {} },
    };
    for (const auto& h : headers)
    {
        // A header with no body: 4 bytes of magic, 4 of version, 32 of class id and 8 of offset
        // make 48, the offset written here.
        juce::MemoryOutputStream preset;
        preset.write ("VST3", 4);
        preset.writeInt (1);
        preset.write (h.id.data(), 32);
        preset.writeInt64 (48);
        EXPECT_EQ (S1::classIdOfPreset (preset.getMemoryBlock()), h.classId) << h.id;
    }
}

TEST (StudioOneChainImport, FilesThatAreNoChainsReportWhy)
{
    const auto notZip = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("s1/notzip.song");
    // This runs before the first `writeArchive` call of the test, so the folder may not exist yet
    // and the write below would fail.
    notZip.getParentDirectory().createDirectory();
    // Begins with the two letters a ZIP signature starts with, so a check of those alone would let
    // it through.
    notZip.replaceWithText ("PK but not really");

    const auto missing = notZip.getSiblingFile ("nonexistent").getChildFile ("x.song");
    struct Case { juce::File file; juce::String error; };
    // Zero bytes and a lone byte-order mark are told apart: the first counts as an entry that
    // can't be read, the second as XML that doesn't parse.
    const Case cases[] = {
        { missing, zh (u8"文件不存在：") + missing.getFullPathName() },
        { notZip, zh (u8"不是 Studio One 的链/工程容器（ZIP 打不开）") },
        { writeArchive ("other.song", { presetEntry ("readme.txt", juce::MemoryBlock ("hi", 2)) }),
          zh (u8"容器里既没有 presetparts.xml 也没有 audiomixer.xml，不像 Studio One 的链存档") },
        { writeArchive ("bad.multipreset", { xmlEntry ("presetparts.xml", "<PresetParts><PresetPart") }),
          "presetparts.xml " + zh (u8"解析失败") },
        { writeArchive ("empty.multipreset", { presetEntry ("presetparts.xml", {}) }), zh (u8"容器里读不到 presetparts.xml") },
        { writeArchive ("bad.song", { xmlEntry ("Devices/audiomixer.xml", "<AudioMixer><Channel") }), "audiomixer.xml " + zh (u8"解析失败") },
        // An entry of nothing but the byte-order mark.
        { writeArchive ("bom.song", { xmlEntry ("Devices/audiomixer.xml", {}) }), "audiomixer.xml " + zh (u8"解析失败") },
        { writeArchive ("bom.multipreset", { xmlEntry ("presetparts.xml", {}) }), "presetparts.xml " + zh (u8"解析失败") },
    };
    for (const auto& c : cases)
    {
        const auto parsed = S1::parseFile (c.file);
        EXPECT_EQ (parsed.error, c.error) << c.file.getFullPathName();
        EXPECT_TRUE (parsed.chains.empty());
    }
}

TEST (StudioOneChainImport, HostileArchivesAreCutShort)
{
    // Bytes that are no UTF-8 in the XML: refused or read safely, never past their end.
    const juce::MemoryBlock badUtf8 ("<AudioMixer n=\"\xff\xfe\xff\"><AudioTrackChannel label=\"\xc3\"/></AudioMixer>", 60);
    // `presetEntry` stores the bytes as they are; `xmlEntry` would need them as a juce::String and
    // put a byte-order mark in front.
    EXPECT_TRUE (S1::parseFile (writeArchive ("badutf8.song", { presetEntry ("Devices/audiomixer.xml", badUtf8) })).chains.empty());

    // An entry that inflates past what may be read is not read at all.
    juce::MemoryBlock zeros (3 * 1024 * 1024, true);
    S1::Limits small;
    // The 3 MiB of zeros deflate to a small fraction of this 1 MiB limit, so only a check on the
    // inflated size catches them. The part is then reported like one whose file is missing.
    small.maxEntryBytes = 1024 * 1024;
    const auto bomb = writeArchive ("bomb.multipreset", {
        xmlEntry ("presetparts.xml", presetParts ("<PresetPart Class:Name=\"Big\" Preset:DataFile=\"big.vstpreset\"/>")),
        { "big.vstpreset", zeros, true } });
    EXPECT_EQ (S1::parseFile (bomb, small).chains[0].skipped, juce::StringArray (juce::String ("Big") + zh (u8"（状态文件缺失）")));

    // Too many entries.
    std::vector<Entry> many { xmlEntry ("presetparts.xml", presetParts ("")) };
    // Together with presetparts.xml this makes 151 entries against a limit of 100. The XML itself
    // is good, so the count is the only ground for refusal.
    for (int i = 0; i < 150; ++i)
        many.push_back (presetEntry ("junk" + juce::String (i), juce::MemoryBlock ("x", 1)));
    S1::Limits fewEntries;
    fewEntries.maxEntries = 100;
    EXPECT_EQ (S1::parseFile (writeArchive ("many.multipreset", many), fewEntries).error,
               zh (u8"不是 Studio One 的链/工程容器（ZIP 打不开）"));

    // Nesting deep enough to exhaust the stack of a recursive parser.
    // (Made in one piece: appending to a string copies it whole, a quadratic cost that took
    // minutes where allocation is dear.)
    const auto deep = juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000);
    EXPECT_EQ (S1::parseFile (writeArchive ("deep.song", { xmlEntry ("Devices/audiomixer.xml", deep) })).error,
               "audiomixer.xml " + zh (u8"解析失败"));
    // The same behind end tags that only look like ones, in a CDATA section.
    const auto hidden = "<AudioMixer><![CDATA[" + juce::String::repeatedString ("</a>", 50000) + "]]>" + deep + "</AudioMixer>";
    EXPECT_EQ (S1::parseFile (writeArchive ("hidden.song", { xmlEntry ("Devices/audiomixer.xml", hidden) })).error,
               "audiomixer.xml " + zh (u8"解析失败"));
}

// Covers the three fates of a part: loaded, not loaded because no known plug-in matches or it
// fails to load, and skipped already by the parser. The same parsed chain serves three processors
// with different known lists.
TEST (StudioOneChainImport, ImportedInsertsLoadWithTheirPresetStates)
{
    const auto file = writeArchive ("Import.multipreset", {
        xmlEntry ("presetparts.xml", presetParts (
            "<PresetPart Class:Name=\"Gain\" Preset:DataFile=\"p/1 - Gain.vstpreset\"/>"
            "<PresetPart Class:Name=\"Unknown\" Preset:DataFile=\"p/2.vstpreset\"/>"
            "<PresetPart Class:Name=\"Fat Channel\" Preset:DataFile=\"p/3.fxpreset\"/>")),
        presetEntry ("p/1 - Gain.vstpreset", validPreset()),
        presetEntry ("p/2.vstpreset", makeVstPreset ("0123456789ABCDEF0123456789ABCDEF", gainState (0.1))) });
    const auto parsed = S1::parseFile (file);
    ASSERT_EQ (parsed.chains.size(), 1u);

    // An empty known list finds nothing.
    VintaroAudioProcessor empty;
    // Parts the parser skipped are passed on in `skipped`, apart from the inserts that found no
    // plug-in.
    auto none = empty.addPluginsWithStates (parsed.chains[0]);
    EXPECT_EQ (none.loaded, 0);
    EXPECT_EQ (none.notLoaded, juce::StringArray ({ "Gain", "Unknown" }));
    EXPECT_EQ (none.skipped, juce::StringArray ({ "Fat Channel" }));

    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    // The plug-in has to be in the known list before the call, or Gain would end in `notLoaded` as
    // above.
    processor.getKnownPluginList().addType (TestPlugins::describe ("VintaroTestGain"));
    const auto result = processor.addPluginsWithStates (parsed.chains[0]);
    EXPECT_EQ (result.loaded, 1);
    EXPECT_EQ (result.notLoaded, juce::StringArray ({ "Unknown" }));
    // Only the loaded insert takes a slot. With it, an input of 0.25 times 1.6 must come out as
    // 0.4.
    ASSERT_EQ (processor.getNumSlots(), 1);
    // The preset's component state (gain 0.8, so ×1.6) is in the plug-in.
    EXPECT_NEAR (processConstant (processor, 64, 64, 0.25f, 0.25f).getSample (0, 10), 0.4f, 1.0e-6f);

    // A known plug-in that fails to load says why.
    VintaroAudioProcessor broken;
    auto gone = TestPlugins::describe ("VintaroTestGain");
    // The unique id stays valid, so the insert still finds this description and fails only at
    // loading.
    gone.fileOrIdentifier = "/nonexistent/VintaroTestGain.vst3";
    broken.getKnownPluginList().addType (gone);
    const auto failed = broken.addPluginsWithStates (parsed.chains[0]);
    ASSERT_EQ (failed.notLoaded.size(), 2);
    // Only the start and the closing bracket are compared, leaving the wording of the load error
    // open.
    EXPECT_TRUE (failed.notLoaded[0].startsWith ("Gain" + zh (u8"（加载失败：")));
    EXPECT_TRUE (failed.notLoaded[0].endsWith (zh (u8"）")));
}
