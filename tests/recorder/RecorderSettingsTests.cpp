// The recorder's settings file: what is read from files good and bad, what is written, and the
// rule that picks the default microphone.
#include "plugin/recorder/RecorderEngine.h"
#include "plugin/recorder/RecorderSettings.h"

#include <gtest/gtest.h>

namespace
{
// The path is the same on each run, so a test writes the file before reading it and deletes it at
// the end.
juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vintaro-settings-" + name);
}
} // namespace

TEST (RecorderSettings, FilesThatAreMissingForeignOrBrokenGiveNothingToRead)
{
    const auto file = scratchFile ("broken.xml");
    // The sizes leave out the literal's closing zero byte: the first text is exactly 31
    // characters, so its missing end is the one thing wrong with it.
    const juce::MemoryBlock cases[] = {
        juce::MemoryBlock ("<RecorderSettings micDevice=\"a\"", 31),               // truncated
        juce::MemoryBlock ("\xff\xfe\xfa<x/>", 7),                                   // not UTF-8
        juce::MemoryBlock ("not xml at all", 14),
        juce::MemoryBlock(),                                                        // empty
    };
    for (const auto& bytes : cases)
    {
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_FALSE (RecorderSettings::read (file).has_value()) << bytes.toString();
    }
    // Larger than any settings file: not even read.
    file.replaceWithText ("<RecorderSettings micDevice=\"" + juce::String::repeatedString ("m", 70000) + "\"/>");
    EXPECT_FALSE (RecorderSettings::read (file).has_value());
    file.deleteFile();
    EXPECT_FALSE (RecorderSettings::read (file).has_value());
}

TEST (RecorderSettings, AttributesAreReadFromAnyRootWithAbsurdValuesClamped)
{
    struct Case
    {
        const char* xml;
        float micGain, playerGain;
        bool folderKept;
    };
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    // Gains are held to 0 to 4, so 5 gives 4 and -1 gives 0. Exponents beyond the range of a
    // double end at the same limits. A missing gain and "nan" both give 1, while text that is no
    // number gives 0.
    const Case cases[] = {
        { "micGain=\"2.5\" playerGain=\"0.25\"", 2.5f, 0.25f, true },
        { "micGain=\"5\" playerGain=\"-1\"", 4.0f, 0.0f, true },
        { "micGain=\"1e300\" playerGain=\"-1e300\"", 4.0f, 0.0f, true },
        { "micGain=\"nan\" playerGain=\"abc\"", 1.0f, 0.0f, true }, // text reads as 0
        { "micGain=\"1E00000014764527522127\" playerGain=\"-5e99999999\"", 4.0f, 0.0f, true },
        { "", 1.0f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        // The case's gains are spliced in among fixed attributes, which must come through unharmed
        // by an absurd neighbour. The root's name differs from the one write() uses, so fromXml
        // cannot depend on it.
        const auto text = juce::String ("<Whatever micDevice=\"Mic 1\" loopbackDevice=\"spk\" sourcesConfigured=\"1\" seedVersion=\"5\" ")
                          + c.xml + " recordingDirectory=\"" + folder + "\"/>";
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr) << text;
        const auto s = RecorderSettings::fromXml (*xml);
        EXPECT_EQ (s.micDevice, "Mic 1");
        EXPECT_EQ (s.loopbackDevice, "spk");
        EXPECT_FLOAT_EQ (s.micGain, c.micGain) << c.xml;
        EXPECT_FLOAT_EQ (s.playerGain, c.playerGain) << c.xml;
        EXPECT_TRUE (s.sourcesConfigured);
        EXPECT_EQ (s.seedVersion, 5);
        EXPECT_EQ (s.recordingDirectory, folder);
    }

    // A folder that is not a full path would depend on where the host runs: the default is used.
    const auto relative = juce::parseXML ("<RecorderSettings recordingDirectory=\"../somewhere\"/>");
    const auto s = RecorderSettings::fromXml (*relative);
    EXPECT_TRUE (s.recordingDirectory.isEmpty());
    // The stored string stays empty and recordingFolder() supplies the default when asked, so the
    // rejected path is not replaced in the settings themselves.
    EXPECT_EQ (s.recordingFolder(), RecorderSettings::defaultRecordingDirectory());
    EXPECT_EQ (RecorderSettings::defaultRecordingDirectory().getFileName(), "Recordings");
    // Attributes that are absent read as false and 0, the state of settings that were not
    // configured yet.
    EXPECT_FALSE (s.sourcesConfigured);
    EXPECT_EQ (s.seedVersion, 0);
}

TEST (RecorderSettings, TheFileHoldsOneElementWithSevenAttributesInOrder)
{
    RecorderSettings s;
    // Characters outside ASCII have to survive the trip through the file.
    s.micDevice = "麦克风 (USB)";
    s.loopbackDevice = "{0.0.0.00000000}.{abc}";
    s.micGain = 0.5f;
    // The upper limit itself, which the clamping on reading must leave unchanged.
    s.playerGain = 4.0f;
    // Has to be a full path, since reading drops a relative one and the comparison at the end
    // would fail.
    s.recordingDirectory = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName();
    s.sourcesConfigured = true;
    s.seedVersion = 6;

    const auto file = scratchFile ("written.xml");
    ASSERT_TRUE (s.write (file));
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "RecorderSettings");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    const juce::StringArray expected { "micDevice", "loopbackDevice", "micGain", "playerGain",
                                       "recordingDirectory", "sourcesConfigured", "seedVersion" };
    // The count is asserted first: it catches an extra attribute and keeps the loop's indices
    // within what the element has.
    ASSERT_EQ (xml->getNumAttributes(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expected[i]);
    EXPECT_EQ (xml->getStringAttribute ("sourcesConfigured"), "1");

    const auto back = RecorderSettings::read (file);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->micDevice, s.micDevice);
    EXPECT_EQ (back->loopbackDevice, s.loopbackDevice);
    EXPECT_FLOAT_EQ (back->micGain, 0.5f);
    EXPECT_FLOAT_EQ (back->playerGain, 4.0f);
    EXPECT_EQ (back->recordingDirectory, s.recordingDirectory);
    file.deleteFile();
}

TEST (RecorderSettings, TheDefaultMicrophoneIsTheClosestAnalogueInput)
{
    struct Case
    {
        juce::StringArray names;
        juce::String defaultName, expected;
    };
    // The order of preference is a name equal but for case, then containment, then the first
    // analogue input. The result is spelled as in the list: "microphone (realtek)" yields
    // "Microphone (Realtek)". An empty list yields an empty name.
    const Case cases[] = {
        // Digital inputs only when nothing else is there.
        { { "Line (S/PDIF In)", "Microphone (Realtek)" }, "microphone (realtek)", "Microphone (Realtek)" },
        { { "Line (S/PDIF In)" }, "Microphone (Realtek)", "Line (S/PDIF In)" },
        { { "ADAT 1-2", "spdif in", "USB Mic" }, {}, "USB Mic" },
        // Containment either way when no name matches.
        { { "Line In", "Microphone (USB Audio Device)" }, "USB Audio Device", "Microphone (USB Audio Device)" },
        { { "Line In", "Headset" }, "Headset Microphone (Bluetooth)", "Headset" },
        // Nothing matches: the first analogue input.
        { { "Line In", "Headset" }, "Studio Mic", "Line In" },
        { {}, "Studio Mic", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (RecorderEngine::chooseDefaultMic (c.names, c.defaultName), c.expected) << c.names.joinIntoString ("|");
}

TEST (RecorderSettings, GainsAreClampedAndWhatIsNotANumberIsTheDefault)
{
    EXPECT_EQ (RecorderSettings::clampGain (5.0), 4.0f);
    EXPECT_EQ (RecorderSettings::clampGain (-1.0), 0.0f);
    EXPECT_EQ (RecorderSettings::clampGain (2.0), 2.0f);
    // NaN is neither below 0 nor above 4, so comparing with the limits alone would let it through
    // as a gain; it needs a check of its own.
    EXPECT_EQ (RecorderSettings::clampGain (std::nan ("")), 1.0f);
}
