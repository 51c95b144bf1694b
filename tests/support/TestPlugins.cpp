#include "TestPlugins.h"

namespace TestPlugins
{
juce::File bundle (const juce::String& name)
{
    return juce::File (VINTARO_TEST_PLUGIN_DIR).getChildFile (name + ".vst3");
}

juce::PluginDescription describe (const juce::String& name)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle (name).getFullPathName());
    jassert (! found.isEmpty());
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

juce::File vintaroBundle()
{
    return juce::File (VINTARO_VST3_BUNDLE);
}
} // namespace TestPlugins
