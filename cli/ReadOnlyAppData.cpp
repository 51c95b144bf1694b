/*
 * Copies the files directly inside the application-data folder into a new temporary folder, points
 * AppDataFolder at that copy, and deletes it on destruction.
 */
#include "ReadOnlyAppData.h"

#include "plugin/common/AppDataFolder.h"

namespace
{
// Side files are small; anything larger is not one of them.
constexpr juce::int64 maxCopiedBytes = 16 * 1024 * 1024;
} // namespace

ReadOnlyAppData::ReadOnlyAppData()
    : copy (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-cli-appdata", ""))
{
    copy.createDirectory();
    // The original is looked up before useInstead redirects the folder.
    const auto original = AppDataFolder::location();
    for (const auto& file : original.findChildFiles (juce::File::findFiles, false))
        if (file.getSize() <= maxCopiedBytes)
            file.copyFileTo (copy.getChildFile (file.getFileName()));
    AppDataFolder::useInstead (copy);
}

ReadOnlyAppData::~ReadOnlyAppData() { copy.deleteRecursively(); }
