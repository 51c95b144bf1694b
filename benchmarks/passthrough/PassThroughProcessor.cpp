/*
 * Sets up the pass-through processor with one stereo input and one stereo output, and supplies the
 * factory function from which the plug-in wrapper gets its instance.
 */
#include "PassThroughProcessor.h"

PassThroughProcessor::PassThroughProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

// Both sides must be stereo; mono is refused.
bool PassThroughProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PassThroughProcessor();
}
