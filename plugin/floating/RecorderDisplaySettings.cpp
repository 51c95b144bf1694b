/*
 * Keeps one set of display settings for the process and moves it between memory and an XML file.
 * Callers work on copies: getValues() and setValues() exchange the whole set under the lock,
 * loadDisplaySettings() replaces it when the file has changed, and saveDisplaySettings() writes it
 * out. The theme used for drawing is a separate index that applyTheme() sets, so a theme that was
 * only loaded or set is not drawn until that is called.
 */
#include "RecorderDisplaySettings.h"

#include "ThemePattern.h"
#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"

RecorderDisplaySettings& RecorderDisplaySettings::get()
{
    static RecorderDisplaySettings settings;
    return settings;
}

juce::File RecorderDisplaySettings::getFile()
{
    return AppDataFolder::get().getChildFile ("DisplaySettings.xml");
}

RecorderDisplaySettings::Values RecorderDisplaySettings::getValues() const
{
    const juce::ScopedLock sl (lock);
    return values;
}

// Replaces the whole set, so a caller who wants to change one field starts from getValues().
void RecorderDisplaySettings::setValues (const Values& newValues)
{
    const juce::ScopedLock sl (lock);
    values = newValues;
}

bool RecorderDisplaySettings::readValues (const juce::XmlElement& xml, Values& v)
{
    if (! xml.hasTagName ("RecorderDisplaySettings"))
        return false;

    v.theme = juce::jlimit (0, ThemeTable::numThemes - 1, xml.getIntAttribute ("theme", defaultTheme));
    // A file with only the single older value, such as opacity="70", gives 70 for both background
    // and text.
    const int legacy = xml.getIntAttribute ("opacity", 100);
    v.bgOpacity = juce::jlimit (minOpacity, maxOpacity, xml.getIntAttribute ("bgOpacity", legacy));
    v.textOpacity = juce::jlimit (minOpacity, maxOpacity, xml.getIntAttribute ("textOpacity", legacy));

    v.rampHidden = splitRampKeys (xml.getStringAttribute ("rampHidden"));

    v.vertical = xml.getBoolAttribute ("vertical", false);
    v.priority = juce::jlimit (0, maxPriority, xml.getIntAttribute ("priority", 0));
    v.showScenes = xml.getBoolAttribute ("showScenes", true);
    return true;
}

juce::StringArray RecorderDisplaySettings::splitRampKeys (const juce::String& text)
{
    juce::StringArray keys;
    if (text.isNotEmpty())
        for (const auto& part : juce::StringArray::fromTokens (text, ",", ""))
            keys.add (part.trim());
    return keys;
}

std::unique_ptr<juce::XmlElement> RecorderDisplaySettings::toXml (const Values& v)
{
    auto xml = std::make_unique<juce::XmlElement> ("RecorderDisplaySettings");
    xml->setAttribute ("theme", v.theme);
    xml->setAttribute ("bgOpacity", v.bgOpacity);
    xml->setAttribute ("textOpacity", v.textOpacity);
    xml->setAttribute ("rampHidden", v.rampHidden.joinIntoString (","));
    xml->setAttribute ("vertical", v.vertical ? 1 : 0);
    xml->setAttribute ("priority", v.priority);
    xml->setAttribute ("showScenes", v.showScenes ? 1 : 0);
    return xml;
}

bool RecorderDisplaySettings::loadDisplaySettings()
{
    const auto file = getFile();
    if (! file.existsAsFile())
        return false;

    const juce::ScopedLock sl (lock);
    const auto modified = file.getLastModificationTime();
    // The time is noted before parsing, so a file that cannot be read is not tried again until it
    // changes.
    if (modified == lastSeenModification)
        return false;
    lastSeenModification = modified;

    const auto xml = StrictXml::parse (file, maxFileBytes);
    // Read into a copy, so that a failure leaves the current values as they were.
    Values read = values;
    if (xml == nullptr || ! readValues (*xml, read))
        return false;
    values = read;
    return true;
}

void RecorderDisplaySettings::saveDisplaySettings() const
{
    // getValues() has released the lock again before the file is written, so readers do not wait
    // for the disk.
    const auto xml = toXml (getValues());
    xml->writeTo (getFile());
}

void RecorderDisplaySettings::applyTheme (int index)
{
    // An index out of range falls back to theme 0, whereas readValues() takes the nearest valid
    // one.
    const int theme = index >= 0 && index < ThemeTable::numThemes ? index : 0;
    themeIndex = theme;
    const juce::ScopedLock sl (lock);
    values.theme = theme;
}

const ThemeRow& RecorderDisplaySettings::currentTheme() const
{
    return ThemeTable::row (themeIndex.load());
}

void RecorderDisplaySettings::setOpacityFactors (float backgroundAlpha, float textAlphaFactor)
{
    // Kept apart from values, so these factors are not written to the file.
    bgAlpha = backgroundAlpha;
    textAlpha = textAlphaFactor;
}

void RecorderDisplaySettings::drawThemePattern (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius) const
{
    // The row is fetched once, so pattern and colour come from the same theme even if it is
    // switched meanwhile.
    const auto& theme = currentTheme();
    ThemePattern::draw (g, area, cornerRadius, theme.pattern, juce::Colour (theme.c18));
}
