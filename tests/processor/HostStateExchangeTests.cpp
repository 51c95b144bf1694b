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

TEST (HostStateExchange, ASaveThatCannotBeMadeHandsTheHostTheLastStateNotNothing)
{
    // The processor refuses a state over its save limit (hundreds of MiB, too much to build
    // here); what the host then receives is the exchange's to decide.
    bool tooLarge = false;
    int restores = 0;
    HostStateExchange exchange (
        [&] (juce::MemoryBlock& destination) {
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
