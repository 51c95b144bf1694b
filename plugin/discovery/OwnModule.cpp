/*
 * Recognises this plug-in's own files by bundle path, ignoring case, and otherwise by file name
 * alone.
 */
#include "OwnModule.h"

juce::File OwnModule::bundleForBinary (const juce::File& binary)
{
    if (binary == juce::File())
        return {};
    const auto bundle = binary.getParentDirectory().getParentDirectory().getParentDirectory();
    return bundle.hasFileExtension (".vst3") ? bundle : juce::File();
}

bool OwnModule::isOwnPluginFile (const juce::File& file)
{
    const auto bundle = getOwnBundle();
    if (bundle != juce::File())
    {
        // The separator keeps a sibling such as “Foo.vst3.bak” from counting as inside “Foo.vst3”.
        const auto path = file.getFullPathName();
        const auto bundlePath = bundle.getFullPathName();
        if (path.equalsIgnoreCase (bundlePath)
            || path.startsWithIgnoreCase (bundlePath + juce::File::getSeparatorString()))
            return true;
    }
    return file.getFileNameWithoutExtension().equalsIgnoreCase ("Vintaro 1.2");
}
