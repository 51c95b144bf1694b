#include "StrictXml.h"

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::File& file)
{
    return parse (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::String& text)
{
    // The framework's parser accepts a document cut off inside a tag without an error, so a
    // text that does not end a tag is taken as cut off.
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    return document.getLastParseError().isEmpty() ? std::move (xml) : nullptr;
}
