#pragma once

#include <juce_core/juce_core.h>

/** A chain preset on disk (".vintarochain"): the session state's XML text without the
    instance's own values, read as strictly as any outside file and written whole through a
    temporary file beside it, so a failed or interrupted save never leaves half a preset.
    Any thread; no state. */
class ChainPresetFile
{
public:
    static constexpr const char* extension = ".vintarochain";
    static constexpr const char* wildcard = "*.vintarochain";
    /** As large as the command-line program reads: far beyond any chain's states. */
    static constexpr juce::int64 maxFileBytes = 64 * 1024 * 1024;
    /** A name's UTF-8 length: with the extension and a temporary file's suffix it stays
        inside the 255 bytes (Linux) or units (Windows) a file name may have. */
    static constexpr int maxNameBytes = 200;

    static bool isPresetFile (const juce::File& file) { return file.hasFileExtension (extension); }

    /** The file's XML element, or none when the file is missing, too large or not strictly
        XML. Whether it is a state is the caller's to judge. */
    static std::unique_ptr<juce::XmlElement> read (const juce::File& file);
    /** The same for bytes already in memory. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

    /** Replaces file (creating its folder) only once the whole text is written. */
    static bool write (const juce::XmlElement& preset, const juce::File& file);

    /** A name that is a valid file name on both platforms: reserved characters and control
        characters become "_", leading spaces and trailing dots and spaces go, a reserved
        Windows device name (CON, NUL, COM1, …, also before an extension) gets a "_", and it is
        cut to maxNameBytes at a character's boundary. Empty when nothing usable is left. */
    static juce::String sanitisedName (const juce::String& name);

private:
    static bool isReservedDeviceName (const juce::String& name);
    static juce::String trimmedForFileSystem (const juce::String& name);
};
