#include "StrictXml.h"

bool StrictXml::isValidUtf8 (const char* bytes, size_t numBytes)
{
    return numBytes == 0 || (bytes != nullptr && juce::CharPointer_UTF8::isValidString (bytes, (int) juce::jmin (numBytes, (size_t) INT32_MAX)));
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;

    // UTF-16 with a byte-order mark is decoded by the framework itself; anything else must be
    // valid UTF-8 (an optional byte-order mark included).
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const bool utf16 = bytes.getSize() >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff));
    if (! utf16 && ! isValidUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return nullptr;
    return parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

std::unique_ptr<juce::XmlElement> StrictXml::parse (const juce::String& text)
{
    if (! isValidUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return nullptr;

    // The framework's parser accepts a document cut off inside a tag without an error, so a
    // text that does not end a tag is taken as cut off.
    if (! text.trimEnd().endsWithChar ('>'))
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();
    return document.getLastParseError().isEmpty() ? std::move (xml) : nullptr;
}
