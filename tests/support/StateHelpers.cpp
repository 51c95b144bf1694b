/*
 * Moves processor state between XML text and the binary block a host stores, so tests can write
 * and inspect states as text. restoreXml() goes through stateBlock(), and savedState() makes the
 * opposite trip.
 */
#include "StateHelpers.h"

juce::MemoryBlock stateBlock (const juce::String& xmlText)
{
    // Text that doesn't parse leaves the block empty, and restoreXml() hands that empty block on
    // to the processor.
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

std::unique_ptr<juce::XmlElement> savedState (VintaroAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

std::unique_ptr<VintaroAudioProcessor> makeTestProcessor()
{
    auto processor = std::make_unique<VintaroAudioProcessor>();
    processor->setScannerWorkerFile (TestPlugins::bundledWorker());
    return processor;
}

juce::StringArray chainRestoreLog()
{
    // A log file that doesn't exist reads as empty text and so gives no lines.
    juce::StringArray lines;
    lines.addLines (VintaroAudioProcessor::getAppDataFolder().getChildFile ("ChainRestore.log").loadFileAsString());
    lines.removeEmptyStrings();
    return lines;
}

void restoreXml (VintaroAudioProcessor& processor, const juce::String& xmlText)
{
    const auto block = stateBlock (xmlText);
    processor.setStateInformation (block.getData(), (int) block.getSize());
}
