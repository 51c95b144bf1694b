#include "ChainPresetLibrary.h"

#include "ChainPresetFile.h"
#include "plugin/common/AppDataFolder.h"

ChainPresetLibrary::ChainPresetLibrary (juce::File folder)
    : root (folder != juce::File() ? folder : AppDataFolder::location().getChildFile (folderName))
{
}

ChainPresetLibrary::Folder ChainPresetLibrary::list() const
{
    return listFolder (root, 0);
}

ChainPresetLibrary::Folder ChainPresetLibrary::listFolder (const juce::File& folder, int depth)
{
    Folder result;
    result.name = folder.getFileName();
    if (! folder.isDirectory())
        return result;

    const auto byName = [] (const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural (b.getFileName()) < 0; };
    auto files = folder.findChildFiles (juce::File::findFiles, false, ChainPresetFile::wildcard);
    std::sort (files.begin(), files.end(), byName);
    for (int i = 0; i < juce::jmin (files.size(), maxEntriesPerFolder); ++i)
        result.presets.push_back (files.getReference (i));

    if (depth + 1 >= maxDepth)
        return result;
    auto folders = folder.findChildFiles (juce::File::findDirectories, false);
    std::sort (folders.begin(), folders.end(), byName);
    for (int i = 0; i < juce::jmin (folders.size(), maxEntriesPerFolder); ++i)
        if (auto sub = listFolder (folders.getReference (i), depth + 1); ! sub.isEmpty())
            result.folders.push_back (std::move (sub));
    return result;
}

juce::File ChainPresetLibrary::fileFor (const juce::String& name) const
{
    const auto clean = ChainPresetFile::sanitisedName (name);
    return clean.isEmpty() ? juce::File() : root.getChildFile (clean + ChainPresetFile::extension);
}
