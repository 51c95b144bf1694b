#include "RampSlotNames.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"

juce::File RampSlotNames::getFile()
{
    return AppDataFolder::location().getChildFile ("SlotNames.xml");
}

void RampSlotNames::load()
{
    names.clear();
    const auto xml = StrictXml::parse (getFile(), maxFileBytes);
    if (xml == nullptr || ! xml->hasTagName ("SlotNames"))
        return;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto attribute = xml->getAttributeName (i);
        if (attribute.startsWithIgnoreCase ("ramp_"))
            names.set (attribute.substring (5).replaceCharacter ('_', ':'), xml->getAttributeValue (i));
    }
}

void RampSlotNames::save() const
{
    juce::XmlElement xml ("SlotNames");
    for (int i = 0; i < names.size(); ++i)
    {
        const auto key = names.getAllKeys()[i];
        const auto name = names.getAllValues()[i];
        // Attribute names take letters, digits and a few marks only; a key from outside that
        // would not make one is not written rather than corrupting the file.
        const auto attribute = "ramp_" + key.replaceCharacter (':', '_');
        if (name.isNotEmpty() && juce::XmlElement::isValidXmlName (attribute))
            xml.setAttribute (attribute, name);
    }
    getFile().getParentDirectory().createDirectory();
    xml.writeTo (getFile());
}
