#pragma once

#include <juce_core/juce_core.h>

/** Where this plug-in's own code lives, so that scans leave it out. */
class OwnModule
{
public:
    /** The binary (shared library or program) that contains this code, or an empty file. */
    static juce::File getOwnBinary();

    /** The ".vst3" bundle three levels above a binary (arch folder, Contents, bundle), or empty. */
    static juce::File bundleForBinary (const juce::File& binary);

    static juce::File getOwnBundle() { return bundleForBinary (getOwnBinary()); }

    /** This plug-in's bundle, anything inside it, or any file named "Vintaro 1.2". */
    static bool isOwnPluginFile (const juce::File& file);
};
