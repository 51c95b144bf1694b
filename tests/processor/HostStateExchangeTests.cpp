#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Runs a host call on another thread while this (the message) thread is blocked waiting for it. */
void callFromHostWhileMessageThreadIsBlocked (const std::function<void()>& call)
{
    std::thread host (call);
    host.join();
}
} // namespace

TEST (HostStateExchange, AHostThreadNeverWaitsForABlockedMessageThreadAndGetsACompleteState)
{
    auto processor = makeTestProcessor();
    processor->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (processor->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*processor->getSlotInstance (0), 0, 0.8f);
    processor->setSlotDisplayName (0, "Lead");
    pumpMessagesUntil ([] { return false; }, 2500); // the timer keeps the last complete state

    juce::MemoryBlock saved;
    callFromHostWhileMessageThreadIsBlocked ([&] { processor->getStateInformation (saved); });
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("displayName"), "Lead");

    // A restore asked for while the message thread is blocked runs once it is free; until
    // then the host is handed the state it gave.
    auto restored = makeTestProcessor();
    restored->prepareToPlay (48000.0, 64);
    callFromHostWhileMessageThreadIsBlocked ([&] { restored->setStateInformation (saved.getData(), (int) saved.getSize()); });
    juce::MemoryBlock pending;
    callFromHostWhileMessageThreadIsBlocked ([&] { restored->getStateInformation (pending); });
    EXPECT_EQ (pending, saved);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return restored->getNumSlots() == 1; }, 3000));
    EXPECT_EQ (restored->getSlotDisplayName (0), "Lead");
    EXPECT_NEAR (restored->getSlotInstance (0)->getParameters()[0]->getValue(), 0.8f, 1.0e-6f);
}

TEST (HostStateExchange, AHostThreadGetsTheFreshStateWhenTheMessageThreadIsFree)
{
    auto processor = makeTestProcessor();
    ASSERT_TRUE (processor->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    processor->setSlotDisplayName (0, "Fresh");

    juce::MemoryBlock saved;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        processor->getStateInformation (saved);
        done = true;
    });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 3000));
    host.join();
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("displayName"), "Fresh");
}

namespace
{
/** How many times the save-counting fixture was asked for its state, this read included (the
    count its component part holds; the framework asks for the controller part right after). */
int componentSaveCount (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hosted;
    plugin.getStateInformation (hosted);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()) || component.getSize() < 4)
        return -1;
    return (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + component.getSize() - 4);
}

/** Saves of the whole plug-in (component and controller) between two counting reads. */
int savesBetween (int before, int after) { return (after - before - 2) / 2; }
} // namespace

TEST (HostStateExchange, KeepingTheStateCurrentAsksOnlyPluginsThatReportedAChange)
{
    auto processor = makeTestProcessor();
    processor->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (processor->addPluginToChain (TestPlugins::describe ("VintaroTestSaveCounter")));
    processor->setSlotFadeInMs (0, 0.0);
    processor->setSlotFadeEnabled (0, true);
    pumpMessagesUntil ([] { return false; }, 1200); // the kept state takes the new slot in
    auto& plugin = *processor->getSlotInstance (0);

    // Ramps engaged and disengaged as automation does, several times a second: the kept state
    // follows each, and the plug-in is not asked again for a state that did not change.
    const int before = componentSaveCount (plugin);
    for (int i = 0; i < 9; ++i)
    {
        processor->triggerRamp (0, i % 2 == 0);
        processConstant (*processor, 64, 64, 0.1f, 0.1f);
        pumpMessagesUntil ([] { return false; }, 300);
    }
    pumpMessagesUntil ([] { return false; }, 700); // a refresh after the last one
    EXPECT_EQ (savesBetween (before, componentSaveCount (plugin)), 0);
    juce::MemoryBlock kept;
    callFromHostWhileMessageThreadIsBlocked ([&] { processor->getStateInformation (kept); });
    const auto xml = juce::AudioProcessor::getXmlFromBinary (kept.getData(), (int) kept.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("rampEngaged"), 1);

    // A change the plug-in reports is taken up once, by the next refresh that takes changes.
    setPluginParameter (plugin, 0, 0.9f);
    const int reported = componentSaveCount (plugin);
    pumpMessagesUntil ([] { return false; }, 2600);
    EXPECT_EQ (savesBetween (reported, componentSaveCount (plugin)), 1);

    // The host's own save asks every plug-in, changed or not.
    const int hostSave = componentSaveCount (plugin);
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    EXPECT_EQ (savesBetween (hostSave, componentSaveCount (plugin)), 1);
}

TEST (HostStateExchange, ASaveThatCannotBeMadeHandsTheHostTheLastStateNotNothing)
{
    // The processor refuses a state over its save limit (hundreds of MiB, too much to build
    // here); what the host then receives is the exchange's to decide.
    bool tooLarge = false;
    int restores = 0;
    HostStateExchange exchange (
        [&] (juce::MemoryBlock& destination, HostStateExchange::SaveKind) {
            destination.replaceAll (tooLarge ? "huge" : "good", 4);
            return ! tooLarge;
        },
        [&] (const juce::XmlElement&) { ++restores; });

    juce::MemoryBlock state;
    exchange.getState (state);
    EXPECT_EQ (state, juce::MemoryBlock ("good", 4));

    tooLarge = true;
    for (int i = 0; i < 2; ++i)
    {
        exchange.refresh();
        juce::MemoryBlock again;
        exchange.getState (again);
        EXPECT_EQ (again, juce::MemoryBlock ("good", 4));
    }
    EXPECT_EQ (restores, 0);
}
