#include "AppDataFolder.h"

juce::File AppDataFolder::location()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vintaro");
}

juce::File AppDataFolder::get()
{
    auto folder = location();
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}
