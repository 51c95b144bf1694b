// The built "Vintaro 1.2.vst3" hosted through the framework's VST3 hosting while a host does
// what hosts do all day: activate it from a thread of its own, restore states into a live
// instance, keep its audio running meanwhile.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace
{
juce::PluginDescription describeVintaro()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TestPlugins::vintaroPluginFile().getFullPathName());
    return found.size() == 1 ? *found.getFirst() : juce::PluginDescription();
}

std::unique_ptr<juce::AudioPluginInstance> hostVintaro()
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (describeVintaro(), 48000.0, 128, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** A state made in-process: the hosted instances find the fixtures through the shared cache. */
juce::MemoryBlock hostStateOf (const std::function<void (VintaroAudioProcessor&)>& setUp)
{
    juce::MemoryBlock state;
    VintaroAudioProcessor maker;
    setUp (maker);
    maker.getStateInformation (state);
    return TestPlugins::wrapForHost (state);
}

std::unique_ptr<juce::XmlElement> vintaroStateInside (const juce::MemoryBlock& hostState)
{
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

juce::StringArray slotNamesIn (juce::AudioPluginInstance& vintaro)
{
    juce::MemoryBlock saved;
    vintaro.getStateInformation (saved);
    juce::StringArray names;
    if (const auto state = vintaroStateInside (saved))
        for (auto* slot : state->getChildWithTagNameIterator ("ChainSlot"))
            names.add (slot->getStringAttribute ("displayName"));
    return names;
}

/** Runs work on a thread of its own while this (the host's UI) thread serves the framework's
    messages. A host thread that does not end in time means the host hung, and then this thread
    may be stuck too (inside the framework's message lock): a watchdog ends the test program, as
    a frozen host would have to be ended. */
void runAsHostThread (const std::function<void()>& work, int timeoutMs)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        work();
        done = true;
    });
    std::thread watchdog ([&] {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done.load() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (20);
        if (! done.load())
        {
            std::fprintf (stderr, "the host's thread hung: ending the test program\n");
            std::_Exit (3);
        }
    });
    pumpMessagesUntil ([&] { return done.load(); }, timeoutMs + 1000);
    host.join();
    watchdog.join();
}
} // namespace

TEST (HostedRestore, AHostThreadActivatingInALoopWhileTheStateRefreshesNeverHangs)
{
    // Large states keep the plug-in's message thread saving for a while at every refresh; a
    // ramp toggled from the host marks the state for one.
    const auto state = hostStateOf ([] (VintaroAudioProcessor& maker) {
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestBigState")));
            setPluginParameter (*maker.getSlotInstance (i), 0, 0.1f * (float) (i + 1));
        }
        maker.setSlotFadeInMs (0, 0.0);
        maker.setSlotFadeEnabled (0, true);
    });
    auto vintaro = hostVintaro();
    ASSERT_NE (vintaro, nullptr);
    vintaro->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (slotNamesIn (*vintaro).size(), 4);

    int rounds = 0;
    runAsHostThread (
        [&] {
            auto& ramp1 = *vintaro->getParameters()[0];
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer (2, 128);
            const auto end = juce::Time::getMillisecondCounter() + 8000;
            while (juce::Time::getMillisecondCounter() < end)
            {
                vintaro->prepareToPlay (rounds % 2 == 0 ? 48000.0 : 44100.0, 128);
                for (int b = 0; b < 4; ++b)
                {
                    ramp1.setValue (b % 2 == 0 ? 1.0f : 0.0f);
                    buffer.clear();
                    vintaro->processBlock (buffer, midi);
                }
                vintaro->releaseResources();
                ++rounds;
            }
        },
        60000);
    EXPECT_GT (rounds, 4);
    EXPECT_EQ (slotNamesIn (*vintaro).size(), 4); // nothing lost on the way
}
