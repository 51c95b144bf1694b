#include "VintaroAudioProcessorEditor.h"

#include "plugin/processor/VintaroAudioProcessor.h"

VintaroAudioProcessorEditor::VintaroAudioProcessorEditor (VintaroAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setSize (640, 420);
    refreshSlotLines();
    startTimerHz (30);
}

VintaroAudioProcessorEditor::~VintaroAudioProcessorEditor()
{
    stopTimer();
}

void VintaroAudioProcessorEditor::timerCallback()
{
    if (processor.getChainGeneration() != seenGeneration)
    {
        refreshSlotLines();
        repaint();
    }
}

void VintaroAudioProcessorEditor::refreshSlotLines()
{
    seenGeneration = processor.getChainGeneration();
    slotLines.clear();
    for (int i = 0; i < processor.getNumSlots(); ++i)
        slotLines.add (juce::String (i + 1) + ". " + processor.getSlotDisplayName (i)
                       + (processor.isSlotEnabled (i) ? "" : " (off)"));
}

void VintaroAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1f24));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawText (VintaroAudioProcessor::pluginName, getLocalBounds().removeFromTop (40), juce::Justification::centred);

    g.setFont (15.0f);
    auto area = getLocalBounds().reduced (16).withTrimmedTop (40);
    for (const auto& line : slotLines)
        g.drawText (line, area.removeFromTop (22), juce::Justification::centredLeft);
}
