#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VintaroAudioProcessor;

/** The plug-in's window. Holds no chain state: it polls the processor at 30 Hz. */
class VintaroAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    private juce::Timer
{
public:
    explicit VintaroAudioProcessorEditor (VintaroAudioProcessor&);
    ~VintaroAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    VintaroAudioProcessor& processor;
    int seenGeneration = -1;
    juce::StringArray slotLines;

    void timerCallback() override;
    void refreshSlotLines();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintaroAudioProcessorEditor)
};
