/*
 * Finds and loads the built plug-in through the framework's VST3 hosting, and handles its state:
 * stateOf takes it straight from an in-process processor, stateInside unwraps it from what a host
 * saved.
 */
#include "support/HostedVintaro.h"

#include <gtest/gtest.h>

namespace HostedVintaro
{
juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TestPlugins::vintaroPluginFile().getFullPathName());
    // Zero or several types give an empty description, from which load cannot create an instance.
    return found.size() == 1 ? *found.getFirst() : juce::PluginDescription();
}

std::unique_ptr<juce::AudioPluginInstance> load (int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (describe(), 48000.0, blockSize, error);
    // An EXPECT does not end the test, so the caller still receives the null.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::MemoryBlock stateOf (const std::function<void (VintaroAudioProcessor&)>& setUp)
{
    juce::MemoryBlock state;
    VintaroAudioProcessor maker;
    setUp (maker);
    maker.getStateInformation (state);
    return state;
}

std::unique_ptr<juce::XmlElement> stateInside (const juce::MemoryBlock& hostState)
{
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return nullptr;
    // The text is in MemoryBlock's own base64 form, size first, not standard base64; it decodes to
    // binary XML again.
    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}
} // namespace HostedVintaro
