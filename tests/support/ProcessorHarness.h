#pragma once

#include "plugin/processor/VintaroAudioProcessor.h"
#include "support/TestPlugins.h"

#include <functional>

/** Runs the framework's message loop until the condition holds or the time is up (several
    times as long under ThreadSanitizer). */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 3000);

/** A quiet sine, different on each channel: sample `sample` of channel `channel`. */
float testSignal (int channel, int sample);

/** A stereo buffer whose sample s of channel c is value (c, s). */
juce::AudioBuffer<float> makeStereoBuffer (int numSamples, const std::function<float (int, int)>& value);

/** Processes numSamples of a constant stereo signal (left, right) in blocks of blockSize. */
juce::AudioBuffer<float> processConstant (VintaroAudioProcessor& processor, int numSamples, int blockSize,
                                          float left, float right);

/** Sets a hosted plug-in's parameter and waits until the plug-in itself reports the value. */
void setPluginParameter (juce::AudioPluginInstance& instance, int index, float normalised);
