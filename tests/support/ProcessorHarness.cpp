#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>

float testSignal (int channel, int sample)
{
    return 0.25f * std::sin (0.01f * (float) sample + (float) channel);
}

namespace
{
/** Under ThreadSanitizer whatever a test waits for (a key typed into an editor, a worker's
    answer) takes several times as long, and the sanitizer now and then pauses every thread
    for about a second: the waits grow with it. */
#if defined(__SANITIZE_THREAD__)
constexpr int sanitizerTimeFactor = 4;
#else
constexpr int sanitizerTimeFactor = 1;
#endif
} // namespace

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) (timeoutMs * sanitizerTimeFactor);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

juce::AudioBuffer<float> makeStereoBuffer (int numSamples, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < numSamples; ++s)
            buffer.setSample (c, s, value (c, s));
    return buffer;
}

juce::AudioBuffer<float> processConstant (VintaroAudioProcessor& processor, int numSamples, int blockSize,
                                          float left, float right)
{
    juce::AudioBuffer<float> result (2, numSamples);
    juce::MidiBuffer midi;
    // The block size must be positive, since it advances the loop. The last block may be shorter:
    // 1000 samples in blocks of 512 run as 512 and 488.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - start);
        auto block = makeStereoBuffer (length, [&] (int c, int) { return c == 0 ? left : right; });
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            result.copyFrom (c, start, block, c, 0, length);
    }
    return result;
}

void setPluginParameter (juce::AudioPluginInstance& instance, int index, float normalised)
{
    auto* parameter = instance.getParameters()[index];
    // A failed assertion returns from this function alone; the calling test carries on.
    ASSERT_NE (parameter, nullptr);
    parameter->setValueNotifyingHost (normalised);
    // The framework hands the value to the plug-in's controller from the message loop.
    pumpMessagesUntil ([&] { return std::abs (parameter->getValue() - normalised) < 1.0e-6f; }, 1000);
}
