/*
 * Reads and writes preset XML and makes names fit for files. Both ways of reading end in the same
 * strict parser with the same size limit. Writing goes to a temporary file that replaces the
 * target as its last step, so each earlier return leaves an existing preset untouched.
 */
#include "ChainPresetFile.h"

#include "plugin/common/StrictXml.h"

std::unique_ptr<juce::XmlElement> ChainPresetFile::read (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
        return nullptr;
    return StrictXml::parse (file, (size_t) maxFileBytes);
}

std::unique_ptr<juce::XmlElement> ChainPresetFile::parse (const void* data, size_t numBytes)
{
    return StrictXml::parse (data, numBytes, (size_t) maxFileBytes);
}

bool ChainPresetFile::write (const juce::XmlElement& preset, const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;
    juce::TemporaryFile temp (file);
    {
        // The inner scope closes the stream before the replacement, since Windows can refuse to
        // move a file that is still open.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;
        preset.writeTo (out);
        // Output is buffered, so a full disk may show in the status only after the flush.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool ChainPresetFile::isReservedDeviceName (const juce::String& name)
{
    // Windows opens the device, not a file, for these names with any extension.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
           && juce::String ("123456789").containsChar (stem.getLastCharacter());
}

juce::String ChainPresetFile::trimmedForFileSystem (const juce::String& name)
{
    // Windows drops trailing dots and spaces itself, so "a." and "a" would be one file.
    return name.trimStart().trimCharactersAtEnd (". ");
}

juce::String ChainPresetFile::sanitisedName (const juce::String& name)
{
    juce::String clean;
    for (auto c : name)
        clean += (c < 0x20 || c == 0x7f || juce::String ("<>:\"/\\|?*").containsChar (c)) ? juce::juce_wchar ('_') : c;

    clean = trimmedForFileSystem (clean);
    // The underscore goes before the first dot, as the extension does not lift the reservation:
    // "con.txt" becomes "con_.txt".
    if (isReservedDeviceName (clean))
        clean = clean.upToFirstOccurrenceOf (".", false, false).trimEnd() + "_"
                + clean.fromFirstOccurrenceOf (".", true, false);

    clean = clean.substring (0, maxNameBytes); // every character takes a byte at least
    // 200 characters of three bytes each are 600 bytes and shrink to 66 characters, 198 bytes.
    while (clean.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        clean = clean.dropLastCharacters (1);
    // The cut can expose a dot or space at the new end, so the name is trimmed again.
    return trimmedForFileSystem (clean);
}
