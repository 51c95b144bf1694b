/*
 * Turns the recorder's settings into an XML element and back, and reads or replaces the file that
 * holds them. Loading goes from read through the size-limited parser to fromXml, which swaps
 * unusable values for defaults one attribute at a time; saving goes from write through toXml. The
 * attribute names in fromXml and toXml have to match, or a saved value is lost on the next load.
 */
#include "RecorderSettings.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"

#include <cmath>

float RecorderSettings::clampGain (double gain)
{
    // Comparisons with NaN are false, so jlimit would pass it through. Infinities need no such
    // test: they end at 4 or 0.
    if (std::isnan (gain))
        return 1.0f;
    return (float) juce::jlimit ((double) minGain, (double) maxGain, gain);
}

juce::File RecorderSettings::getFile()
{
    return AppDataFolder::get().getChildFile ("RecorderSettings.xml");
}

juce::File RecorderSettings::defaultRecordingDirectory()
{
    return AppDataFolder::location().getChildFile ("Recordings");
}

juce::File RecorderSettings::recordingFolder() const
{
    return recordingDirectory.isEmpty() ? defaultRecordingDirectory() : juce::File (recordingDirectory);
}

RecorderSettings RecorderSettings::fromXml (const juce::XmlElement& root)
{
    RecorderSettings s;
    s.micDevice = root.getStringAttribute ("micDevice");
    s.loopbackDevice = root.getStringAttribute ("loopbackDevice");
    s.micGain = clampGain (StrictXml::doubleAttribute (root, "micGain", 1.0));
    s.playerGain = clampGain (StrictXml::doubleAttribute (root, "playerGain", 1.0));
    const auto folder = root.getStringAttribute ("recordingDirectory");
    // A relative path would land wherever the host happens to run.
    s.recordingDirectory = juce::File::isAbsolutePath (folder) ? folder : juce::String();
    s.sourcesConfigured = root.getBoolAttribute ("sourcesConfigured", false);
    // A file without this attribute reads as 0, which is below currentSeedVersion and so counts as
    // older.
    s.seedVersion = root.getIntAttribute ("seedVersion", 0);
    return s;
}

std::optional<RecorderSettings> RecorderSettings::read (const juce::File& file)
{
    // A missing file and one that cannot be parsed both give nullopt, so the caller cannot tell
    // them apart.
    if (! file.existsAsFile())
        return std::nullopt;
    const auto xml = StrictXml::parse (file, maxFileBytes);
    if (xml == nullptr)
        return std::nullopt;
    return fromXml (*xml);
}

std::unique_ptr<juce::XmlElement> RecorderSettings::toXml() const
{
    auto xml = std::make_unique<juce::XmlElement> ("RecorderSettings");
    xml->setAttribute ("micDevice", micDevice);
    xml->setAttribute ("loopbackDevice", loopbackDevice);
    xml->setAttribute ("micGain", (double) micGain);
    xml->setAttribute ("playerGain", (double) playerGain);
    xml->setAttribute ("recordingDirectory", recordingDirectory);
    // Written as 1 or 0, which getBoolAttribute reads back as true or false.
    xml->setAttribute ("sourcesConfigured", sourcesConfigured ? 1 : 0);
    xml->setAttribute ("seedVersion", seedVersion);
    return xml;
}

bool RecorderSettings::write (const juce::File& file) const
{
    // The framework writes a temporary file and moves it over the old one.
    return toXml()->writeTo (file);
}
