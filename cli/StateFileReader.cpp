/*
 * Turns a file's bytes into the root element of a state, whatever wrapping they came in. read
 * guards the file and its size, fromData checks that the root found is a state's, and fromBytes
 * and fromPreset call each other to peel off wrappings until the XML is reached.
 */
#include "StateFileReader.h"

#include "CliArguments.h"
#include "plugin/common/Base64Block.h"
#include "plugin/common/StrictXml.h"
#include "plugin/processor/SessionState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// The length is compared first so that memcmp never reads past a short block.
bool startsWith (const juce::MemoryBlock& bytes, const char* magic)
{
    const auto length = strlen (magic);
    return bytes.getSize() >= length && memcmp (bytes.getData(), magic, length) == 0;
}
} // namespace

std::unique_ptr<juce::XmlElement> StateFileReader::read (const juce::File& file)
{
    if (file.isDirectory())
        throw CliError (file.getFullPathName() + ": is a folder, not a state file");
    if (! file.existsAsFile())
        throw CliError (file.getFullPathName() + ": no such file");
    // Tested before loading, so an oversized file is not pulled into memory.
    if (file.getSize() > maxFileBytes)
        throw CliError (file.getFullPathName() + ": too large for a state (over 64 MiB)");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        throw CliError (file.getFullPathName() + ": cannot be read");
    auto root = fromData (bytes);
    if (root == nullptr)
        throw CliError (file.getFullPathName() + ": not a Vintaro state (neither its XML, nor a host's block, nor a .vstpreset of it)");
    return root;
}

std::unique_ptr<juce::XmlElement> StateFileReader::fromData (const juce::MemoryBlock& bytes)
{
    auto root = fromBytes (bytes, 0);
    return root != nullptr && SessionState::isStateRoot (*root) ? std::move (root) : nullptr;
}

juce::MemoryBlock StateFileReader::readAsBlock (const juce::File& file)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*read (file), block);
    return block;
}

// depth bounds the peeling: a preset at 0, its Comp chunk at 1, a block inside an IComponent
// element at 2. Anything wrapped deeper gives nullptr, so nested wrappings cannot recurse without
// end.
std::unique_ptr<juce::XmlElement> StateFileReader::fromBytes (const juce::MemoryBlock& bytes, int depth)
{
    if (depth > 2 || bytes.isEmpty())
        return nullptr;
    if (startsWith (bytes, "VST3"))
        return fromPreset (bytes, depth);

    // The framework's binary form of XML, as the plug-in hands it to its host.
    if (auto root = SessionState::readStateBlock (bytes.getData(), (int) bytes.getSize()))
    {
        if (root->hasTagName ("VST3PluginState"))
        {
            // The framework's VST3 hosting wraps the component's own block in base64.
            juce::MemoryBlock inner;
            if (auto* component = root->getChildByName ("IComponent"); component != nullptr && Base64Block::decode (component->getAllSubText().trim(), inner))
                return fromBytes (inner, depth + 1);
            return nullptr;
        }
        return root;
    }
    return StrictXml::parse (bytes.getData(), bytes.getSize(), (size_t) maxFileBytes);
}

std::unique_ptr<juce::XmlElement> StateFileReader::fromPreset (const juce::MemoryBlock& bytes, int depth)
{
    // Header: "VST3", version (4), class id (32), offset of the chunk list (8); the list:
    // "List", count (4), then id (4), offset (8), size (8) per chunk.
    // Offsets are compared by subtraction: a hostile file's numbers must not overflow.
    const auto total = (juce::int64) bytes.getSize();
    juce::MemoryInputStream in (bytes, false);
    in.skipNextBytes (4 + 4 + 32);
    const auto listOffset = in.readInt64();
    // The list needs 8 bytes for its tag and count: in a file of 100 bytes offset 92 passes and 93
    // does not. A file too short for the header reads as offset 0 and is refused here too.
    if (listOffset <= 0 || listOffset > total - 8 || ! in.setPosition (listOffset))
        return nullptr;
    char tag[4] {};
    if (in.read (tag, 4) != 4 || memcmp (tag, "List", 4) != 0)
        return nullptr;
    const int count = in.readInt();
    // count comes from the file, so the loop is also bounded by 64 entries and by the end of the
    // data.
    for (int i = 0; i < count && i < 64 && ! in.isExhausted(); ++i)
    {
        char id[4] {};
        in.read (id, 4);
        const auto offset = in.readInt64();
        const auto size = in.readInt64();
        if (memcmp (id, "Comp", 4) != 0)
            continue;
        // With 1000 bytes and offset 900, size 100 passes and 101 does not.
        if (offset < 0 || size <= 0 || offset > total || size > total - offset)
            return nullptr;
        // The first Comp chunk decides the result; its bytes are copied into a block of their own.
        return fromBytes (juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + offset, (size_t) size), depth + 1);
    }
    return nullptr;
}
