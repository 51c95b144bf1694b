// The process's share in the session's one recorder: instances in this process, and a real
// second host process that holds it and dies.
#include "plugin/floating/RecorderController.h"
#include "support/PeerProcess.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>


TEST (RecorderController, InstancesOfOneProcessShareOneControllerWhoseEngineGoesWithTheLast)
{
    EXPECT_EQ (RecorderController::current(), nullptr);
    auto first = std::make_unique<VintaroAudioProcessor>();
    auto* controller = RecorderController::current();
    ASSERT_NE (controller, nullptr);
    EXPECT_TRUE (controller->ownsRecorder());
    EXPECT_NE (controller->getEngine(), nullptr);

    auto second = std::make_unique<VintaroAudioProcessor>();
    EXPECT_EQ (RecorderController::current(), controller);
    first.reset();
    EXPECT_EQ (RecorderController::current(), controller);
    second.reset();
    EXPECT_EQ (RecorderController::current(), nullptr);
}

TEST (RecorderController, InstancesMadeAndDestroyedOffTheMessageThreadReachItThroughMessages)
{
    std::unique_ptr<VintaroAudioProcessor> processor;
    std::thread ([&] { processor = std::make_unique<VintaroAudioProcessor>(); }).join();
    EXPECT_TRUE (pumpMessagesUntil ([] { return RecorderController::current() != nullptr; }));
    std::thread ([&] { processor.reset(); }).join();
    EXPECT_EQ (RecorderController::current(), nullptr);
    // The controller itself goes on the message thread, and with it the claim on the recorder.
    // The probe asks from a thread of its own: a Windows mutex is granted again to the thread
    // that holds it, which would answer before the controller has let go.
    const auto freeForOthers = []
    {
        bool acquired = false;
        std::thread ([&] {
            RecorderOwnerLock probe;
            acquired = probe.open() && probe.tryAcquire();
        }).join();
        return acquired;
    };
    EXPECT_TRUE (pumpMessagesUntil (freeForOthers));
}

TEST (RecorderController, AnotherProcessTakesTheRecorderOverWhenItsOwnerIsKilled)
{
    PeerProcess peer ({ VINTARO_RECORDER_PEER, "60000" });
    ASSERT_TRUE (peer.isStarted());
    ASSERT_EQ (peer.readLine(), "owner 1");

    auto processor = std::make_unique<VintaroAudioProcessor>();
    auto* controller = RecorderController::current();
    ASSERT_NE (controller, nullptr);
    pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_FALSE (controller->ownsRecorder());
    EXPECT_EQ (controller->getEngine(), nullptr);

    // Killed outright, as a crashing host: it lets go of nothing itself.
    ASSERT_TRUE (peer.kill());
    const auto killedAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return controller->ownsRecorder() && controller->getEngine() != nullptr; }, 4000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - killedAt, (juce::uint32) RecorderController::retryIntervalMs + 500);
}

TEST (RecorderController, TheOwnerLetsGoWhenItsLastInstanceGoes)
{
    auto processor = std::make_unique<VintaroAudioProcessor>();
    ASSERT_TRUE (RecorderController::current()->ownsRecorder());
    PeerProcess peer ({ VINTARO_RECORDER_PEER, "20000" });
    ASSERT_TRUE (peer.isStarted());
    EXPECT_EQ (peer.readLine(), "owner 0");
    processor.reset();
    EXPECT_EQ (peer.readLine(), "owner 1");
}
