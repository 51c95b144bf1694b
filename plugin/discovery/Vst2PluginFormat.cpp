/*
 * Narrows the framework's VST 2 search and single-file test by one shared rule, applied after the
 * base class has answered: a file with a .vst3 folder anywhere above it is refused.
 */
#include "Vst2PluginFormat.h"

bool Vst2PluginFormat::isInsideVst3Bundle (const juce::File& file)
{
    // Starts at the parent, so the file's own extension does not count:
    // X.vst3/Contents/x86_64-linux/X.so is inside, a lone X.vst3 file is not.
    for (auto folder = file.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
        if (folder.hasFileExtension (".vst3"))
            return true;
    return false;
}

juce::StringArray Vst2PluginFormat::searchPathsForPlugins (const juce::FileSearchPath& path, bool recursive, bool allowAsync)
{
    auto found = juce::VSTPluginFormat::searchPathsForPlugins (path, recursive, allowAsync);
    juce::StringArray kept;
    for (const auto& identifier : found)
        if (! isInsideVst3Bundle (juce::File::createFileWithoutCheckingPath (identifier)))
            kept.add (identifier);
    return kept;
}

bool Vst2PluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    return juce::VSTPluginFormat::fileMightContainThisPluginType (fileOrIdentifier)
        && ! isInsideVst3Bundle (juce::File::createFileWithoutCheckingPath (fileOrIdentifier));
}

void Vst2PluginFormat::addHostingFormats (juce::AudioPluginFormatManager& formats)
{
    // The manager takes ownership of both objects.
    formats.addFormat (new Vst2PluginFormat());
    formats.addFormat (new juce::VST3PluginFormat());
}
