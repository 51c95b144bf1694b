/*
 * Turns a plug-in description into an instance that is ready to process, or into an error text.
 * The bus layout is settled first, then the realtime mode, and only then is the instance prepared,
 * because preparing relies on both. The instance moves into the result at the very end, so an
 * early return hands out none and destroys the one created here.
 */
#include "PluginLoader.h"

#include "plugin/common/UiText.h"

namespace
{
/** The instance's own bus counts with bus 0 on each side set to channelSet, every other bus off. */
juce::AudioProcessor::BusesLayout candidateLayout (const juce::AudioProcessor::BusesLayout& current,
                                                   const juce::AudioChannelSet& channelSet)
{
    // Starting from the current layout keeps the bus counts, which JUCE expects to match the
    // processor's own. An effect with a side-chain gets stereo and disabled as inputs.
    auto layout = current;
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int i = 0; i < buses->size(); ++i)
            buses->getReference (i) = i == 0 ? channelSet : juce::AudioChannelSet::disabled();
    return layout;
}

int mainBusChannels (const juce::AudioProcessor::BusesLayout& layout, bool isInput)
{
    const auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
    // A plug-in without inputs, such as many instruments, has no bus 0 to ask.
    return buses.isEmpty() ? 0 : buses.getReference (0).size();
}
} // namespace

PluginLoader::PluginLoader (juce::AudioPluginFormatManager& f) : formats (f) {}

PluginLoader::Result PluginLoader::create (const juce::PluginDescription& description, const Settings& settings) const
{
    Result result;
    juce::String frameworkError;
    auto instance = formats.createPluginInstance (description, settings.sampleRate, settings.blockSize, frameworkError);

    if (instance == nullptr)
    {
        result.error = frameworkError + " | " + description.name + " | " + description.fileOrIdentifier
                     + " | in=" + juce::String (description.numInputChannels)
                     + " out=" + juce::String (description.numOutputChannels);
        return result;
    }

    const auto current = instance->getBusesLayout();
    if (! instance->setBusesLayout (candidateLayout (current, juce::AudioChannelSet::stereo())))
    {
        if (! instance->setBusesLayout (candidateLayout (current, juce::AudioChannelSet::mono())))
        {
            // These counts come from the instance's layout before both attempts, while the error
            // above has to use the description's.
            result.error = UiText::str (UiText::layoutRefused) + " | " + description.name
                         + " | in=" + juce::String (mainBusChannels (current, true))
                         + " out=" + juce::String (mainBusChannels (current, false));
            return result;
        }

        if (! settings.monoProcessing)
            result.notice = UiText::str (UiText::monoNotice) + "\n\n" + description.name;
    }

    // Offline renders run the plug-in offline too; it sees the mode when it is prepared.
    instance->setNonRealtime (settings.nonRealtime);
    instance->prepareToPlay (settings.sampleRate, settings.blockSize);
    result.instance = std::move (instance);
    return result;
}
