/*
 * Resolves the folder from one process-wide override, else from the user's application-data
 * directory; only get() touches the disk.
 */
#include "AppDataFolder.h"

namespace
{
juce::File& overridden()
{
    static juce::File folder;
    return folder;
}
} // namespace

void AppDataFolder::useInstead (const juce::File& folder) { overridden() = folder; }

juce::File AppDataFolder::location()
{
    // A default-constructed File stands for "no override", so passing one to useInstead restores
    // the default.
    if (overridden() != juce::File())
        return overridden();
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vintaro");
}

juce::File AppDataFolder::get()
{
    auto folder = location();
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}
