/*
 * Finds the plug-in bundles the tests load and turns bundle folders into the paths the VST3 format
 * opens. Paths start from build-time macros, and loadableFile() hides the platform difference for
 * fixtures, their copies and the plug-in under test alike. describe() loads a fixture to read its
 * description, and wrapForHost() builds the state block that goes with a hosted plug-in.
 */
#include "TestPlugins.h"

namespace TestPlugins
{
#if JUCE_WINDOWS
const char* const archFolder = "x86_64-win";
#else
const char* const archFolder = "x86_64-linux";
#endif

namespace
{
// On Windows the binary bears the bundle's own name, as in
// VintaroTestGain.vst3/Contents/x86_64-win/VintaroTestGain.vst3.
juce::File loadableFile (const juce::File& bundleFolder)
{
#if JUCE_WINDOWS
    return bundleFolder.getChildFile ("Contents").getChildFile (archFolder).getChildFile (bundleFolder.getFileName());
#else
    return bundleFolder;
#endif
}
} // namespace

juce::File bundle (const juce::String& name)
{
    return juce::File (VINTARO_TEST_PLUGIN_DIR).getChildFile (name + ".vst3");
}

juce::File pluginFile (const juce::String& name)
{
    return loadableFile (bundle (name));
}

juce::File installCopy (const juce::String& name, const juce::File& folder, const juce::String& asName)
{
    const auto target = folder.getChildFile (asName + ".vst3");
    bundle (name).copyDirectoryTo (target);
#if JUCE_WINDOWS
    const auto binaries = target.getChildFile ("Contents").getChildFile (archFolder);
    // The copied binary still has its old name, while loadableFile() looks for one named like the
    // folder, so the rename must come before the return.
    if (asName != name)
        binaries.getChildFile (name + ".vst3").moveFileTo (binaries.getChildFile (asName + ".vst3"));
#endif
    return loadableFile (target);
}

juce::PluginDescription describe (const juce::String& name)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, pluginFile (name).getFullPathName());
    jassert (! found.isEmpty());
    // Returned as a copy, since the array deletes its descriptions when this function ends. A file
    // without plug-in types stops at the assertion in debug builds and otherwise gives a default
    // description.
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

Vst2Plugin vst2Plugin()
{
#if JUCE_WINDOWS
    return { juce::File (VINTARO_TEST_PLUGIN_DIR).getChildFile ("vst2/VintaroTestVst2.dll"), "VintaroTestVst2", "Vintaro Tests" };
#else
    return { juce::File ("/usr/lib/vst/3BandEQ-vst.so"), "3BandEQ-vst", "DISTRHO" };
#endif
}

juce::File vintaroBundle()
{
    // A packaged bundle, unpacked somewhere, can stand in for the built one.
    const auto unpacked = juce::SystemStats::getEnvironmentVariable ("VINTARO_BUNDLE_UNDER_TEST", {});
    return unpacked.isNotEmpty() ? juce::File (unpacked) : juce::File (VINTARO_VST3_BUNDLE);
}

juce::File vintaroPluginFile()
{
    return loadableFile (vintaroBundle());
}

juce::File bundledWorker()
{
#if JUCE_WINDOWS
    return vintaroBundle().getChildFile ("Contents").getChildFile (archFolder).getChildFile ("VintaroScanner.exe");
#else
    return vintaroBundle().getChildFile ("Contents").getChildFile (archFolder).getChildFile ("VintaroScanner");
#endif
}

juce::MemoryBlock wrapForHost (const juce::MemoryBlock& componentState)
{
    // The component state becomes base64 text in an IComponent element under the root, and the
    // whole is then packed as binary XML.
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (wrapper, block);
    return block;
}
} // namespace TestPlugins
