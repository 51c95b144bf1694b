// Loads the built "Vintaro 1.2.vst3" through the framework's VST3 hosting, exactly as a DAW does.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
/** The framework's id for a VST3 class: a 31-hash of the four words of its class id. */
int hashOfClassWords (std::initializer_list<juce::uint32> words)
{
    juce::uint32 value = 0;
    for (auto w : words)
        value = value * 31 + w;
    return (int) value;
}

juce::PluginDescription describeVintaro()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TestPlugins::vintaroBundle().getFullPathName());
    return found.size() == 1 ? *found.getFirst() : juce::PluginDescription();
}
} // namespace

TEST (PluginHost, VintaroBundleDescribesItselfAsTheStereoEffect)
{
    ASSERT_TRUE (TestPlugins::vintaroBundle().isDirectory());
    EXPECT_EQ (TestPlugins::vintaroBundle().getFileName(), "Vintaro 1.2.vst3");

    const auto description = describeVintaro();
    EXPECT_EQ (description.name, "Vintaro 1.2");
    EXPECT_EQ (description.manufacturerName, "Vintaro");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, "1.2");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    // The component class id is made from the manufacturer code "VinM" and plug-in code "VINT".
    EXPECT_EQ (description.uniqueId, hashOfClassWords ({ 0xABCDEF01u, 0x9182FAEBu, 0x56696E4Du, 0x56494E54u }));
}

TEST (PluginHost, RefusesLayoutsOtherThanStereoAndPassesAudioThroughAnEmptyChain)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto vintaro = formats.createPluginInstance (describeVintaro(), 48000.0, 128, error);
    ASSERT_NE (vintaro, nullptr) << error;

    using Set = juce::AudioChannelSet;
    for (const auto& set : { Set::mono(), Set::create5point1() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_FALSE (vintaro->setBusesLayout (layout)) << set.getDescription();
    }
    EXPECT_EQ (vintaro->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (vintaro->getMainBusNumOutputChannels(), 2);

    vintaro->prepareToPlay (48000.0, 128);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = makeStereoBuffer (128, [block] (int c, int s) { return 0.001f * (float) (s + block) - 0.3f * (float) c; });
        const auto input = buffer;
        vintaro->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 128; ++s)
                ASSERT_EQ (buffer.getSample (c, s), input.getSample (c, s));
    }
    vintaro->releaseResources();
}
