/*
 * Keeps ramp keys in pairs in a small XML file with no copy in memory: a lookup parses the file,
 * and a change builds a new document from what the old one held. Pairs work in both directions, so
 * either key finds the other.
 */
#include "RampBindings.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/StrictXml.h"


namespace
{
std::unique_ptr<juce::XmlElement> readBindings()
{
    // A root of another name counts as no bindings, just like a file that fails to parse.
    auto xml = StrictXml::parse (RampBindings::getFile(), RampBindings::maxFileBytes);
    return xml != nullptr && xml->hasTagName ("RampBindings") ? std::move (xml) : nullptr;
}

bool isUsablePair (const juce::String& a, const juce::String& b)
{
    return a.isNotEmpty() && b.isNotEmpty() && a != b;
}
} // namespace

juce::File RampBindings::getFile()
{
    return AppDataFolder::location().getChildFile ("RampBindings.xml");
}

juce::String RampBindings::getPartner (const juce::String& key)
{
    if (key.isEmpty())
        return {};

    if (auto xml = readBindings())
    {
        for (auto* pair : xml->getChildWithTagNameIterator ("Pair"))
        {
            const auto a = pair->getStringAttribute ("a");
            const auto b = pair->getStringAttribute ("b");
            if (a == key && b.isNotEmpty() && b != a)
                return b;
            if (b == key && a.isNotEmpty() && a != b)
                return a;
        }
    }
    return {};
}

void RampBindings::setBinding (const juce::String& key, const juce::String& partner)
{
    if (key.isEmpty())
        return;

    juce::XmlElement document ("RampBindings");
    if (partner.isNotEmpty() && partner != key)
    {
        auto* pair = document.createNewChildElement ("Pair");
        // The smaller key goes into a, so binding X to Y and Y to X writes the same pair.
        const bool keyFirst = key.compare (partner) < 0;
        pair->setAttribute ("a", keyFirst ? key : partner);
        pair->setAttribute ("b", keyFirst ? partner : key);
    }

    if (auto existing = readBindings())
    {
        for (auto* pair : existing->getChildWithTagNameIterator ("Pair"))
        {
            const auto a = pair->getStringAttribute ("a");
            const auto b = pair->getStringAttribute ("b");
            // With A-B and C-D stored, binding A to C drops both and leaves A-C. With an empty
            // partner only the key's own pairs go.
            const bool touchesThisBinding = a == key || a == partner || b == key || b == partner;
            if (isUsablePair (a, b) && ! touchesThisBinding)
                document.addChildElement (new juce::XmlElement (*pair));
        }
    }

    getFile().getParentDirectory().createDirectory();
    document.writeTo (getFile());
}
