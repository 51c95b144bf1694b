// Slots whose plug-in runs in a sandbox process: the real worker program, real shared memory
// and fixture plug-ins that crash, hang or take too long while processing.
#include "plugin/hosting/PluginTiming.h"
#include "plugin/common/UiText.h"
#include "plugin/sandbox/ProcessIdentity.h"
#include "plugin/sandbox/SandboxMemory.h"
#include "plugin/sandbox/SandboxWaitScope.h"
#include "support/PeerProcess.h"
#include "support/StateHelpers.h"
#include "support/TestSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 1024;
constexpr float input = 0.1f;

/** The host's audio thread: one block per block period, each timed, each output's gain noted. */
class PacedAudioThread : public juce::Thread
{
public:
    PacedAudioThread (VintaroAudioProcessor& p, int numBlocks)
        : juce::Thread ("test audio"), processor (p), gains ((size_t) numBlocks), micros ((size_t) numBlocks)
    {
    }

    void run() override
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const double periodMs = blockSize * 1000.0 / sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();
        for (size_t b = 0; b < gains.size() && ! threadShouldExit(); ++b)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, blockSize);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            processor.processBlock (buffer, midi);
            micros[b] = (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0;
            gains[b] = buffer.getSample (0, blockSize - 1) / input;
            done = (int) b + 1;
            next += periodMs;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    }

    VintaroAudioProcessor& processor;
    std::vector<float> gains;
    std::vector<double> micros;
    std::atomic<int> done { 0 };
};

class SandboxedSlotTest : public ::testing::Test
{
protected:
    std::unique_ptr<VintaroAudioProcessor> processor = makeTestProcessor();

    void SetUp() override
    {
        processor->setSandboxProgram (TestPlugins::bundledWorker());
        processor->prepareToPlay (sampleRate, blockSize);
    }

    /** Adds a fixture in-process, sets its parameters, then moves it into a sandbox if asked. */
    int add (const juce::String& fixture, std::vector<float> parameters, bool sandboxed)
    {
        EXPECT_TRUE (processor->addPluginToChain (TestPlugins::describe (fixture))) << processor->getLastLoadError();
        const int index = processor->getNumSlots() - 1;
        for (int i = 0; i < (int) parameters.size(); ++i)
            setPluginParameter (*processor->getSlotInstance (index), i, parameters[(size_t) i]);
        if (sandboxed)
        {
            EXPECT_TRUE (processor->setSlotSandboxed (index, true)) << processor->getLastLoadError();
            // On a slow machine (a sanitizer, Wine) the sandbox may still be starting once the
            // message thread's wait is over: the plug-in plays on here until it is ready.
            EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor->isSlotLoading (index); }, 30000));
        }
        return index;
    }

    float gainOfOneBlock()
    {
        const auto out = processConstant (*processor, blockSize, blockSize, input, input);
        return out.getSample (0, blockSize - 1) / input;
    }

    static double blockPeriodMicros() { return blockSize * 1.0e6 / sampleRate; }

    /** Runs numBlocks paced blocks on a real audio thread; the blocks its sandboxes stall must
        come back within the chain's share of the period, unless the test is about something
        else (onTime false), and at least minStalled blocks must have been stalled.
        What is judged is the chain's wait, not how the system schedules the test's thread: a
        stalled block takes the share (half the period, three quarters under Wine on a busy
        machine, whose waits end late) and a chain whose sandboxes each wait a share of their
        own takes a whole period and more, every time, while a busy two-core machine holds the
        thread now and then, a tenth of the blocks and more past their period. So the typical
        stalled block, the median, must come back within its period; a few slow blocks alone
        are the system's, though none may take ten periods (a sandbox's hang bound is 70). */
    std::unique_ptr<PacedAudioThread> runPacedBlocks (int numBlocks, bool onTime = true, size_t minStalled = 0)
    {
        auto audio = std::make_unique<PacedAudioThread> (*processor, numBlocks);
        audio->startThread (juce::Thread::Priority::highest);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! audio->isThreadRunning(); }, 20000));
        EXPECT_EQ (audio->done.load(), numBlocks);
        if (! onTime)
            return audio;
        std::vector<double> stalled;
        for (auto micros : audio->micros)
            if (micros >= 0.25 * blockPeriodMicros())
                stalled.push_back (micros);
        EXPECT_GE (stalled.size(), minStalled) << "the sandboxes did not stall the chain";
        // However the system holds the thread, no block waits anything like a hang's timeout.
        for (size_t b = 0; b < audio->micros.size(); ++b)
            EXPECT_LT (audio->micros[b], 10.0 * blockPeriodMicros()) << "block " << b << " waited for a sandbox";
        if (stalled.size() < 5)
            return audio;
        std::nth_element (stalled.begin(), stalled.begin() + (long) stalled.size() / 2, stalled.end());
        EXPECT_LT (stalled[stalled.size() / 2], blockPeriodMicros()) << "the typical stalled block came back past its period";
        return audio;
    }
};

float fraction (float normalisedTimesThousand) { return normalisedTimesThousand / 1000.0f; }
} // namespace

TEST_F (SandboxedSlotTest, ASandboxedSlotIsSampleIdenticalToTheSameSlotInProcess)
{
    struct Case
    {
        const char* fixture;
        std::vector<float> parameters;
    };
    // The gain, and a source with one output and no inputs: the chain's second channel is not
    // the plug-in's, and must come out as it does in the host.
    for (const auto& c : { Case { "VintaroTestGain", { 0.8f } }, Case { "VintaroTestMonoSource", {} } })
    {
        SCOPED_TRACE (c.fixture);
        processor = makeTestProcessor();
        SetUp();
        auto inProcess = makeTestProcessor();
        inProcess->prepareToPlay (sampleRate, blockSize);
        ASSERT_TRUE (inProcess->addPluginToChain (TestPlugins::describe (c.fixture)));
        for (int i = 0; i < (int) c.parameters.size(); ++i)
            setPluginParameter (*inProcess->getSlotInstance (0), i, c.parameters[(size_t) i]);
        add (c.fixture, c.parameters, true);
        ASSERT_NE (processor->getSlotSandbox (0), nullptr);

        // Offline, every block waits for its answer: the comparison does not depend on timing.
        processor->setNonRealtime (true);
        inProcess->setNonRealtime (true);
        juce::Random random (7);
        juce::MidiBuffer midi;
        for (int block = 0; block < 20; ++block)
        {
            auto a = makeStereoBuffer (blockSize, [&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
            juce::AudioBuffer<float> b (a);
            processor->processBlock (a, midi);
            inProcess->processBlock (b, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < blockSize; ++s)
                    ASSERT_EQ (a.getSample (ch, s), b.getSample (ch, s)) << "block " << block << " channel " << ch << " sample " << s;
        }
        EXPECT_EQ (processor->getSlotSandbox (0)->getMissedBlocks(), 0);
    }
}

TEST_F (SandboxedSlotTest, ParametersReachTheSandboxAndStateComesBack)
{
    add ("VintaroTestGain", {}, true);
    auto* sandbox = processor->getSlotSandbox (0);
    ASSERT_NE (sandbox, nullptr);
    processor->setNonRealtime (true);
    EXPECT_NEAR (gainOfOneBlock(), 1.0f, 1.0e-5f);

    sandbox->getParameters()[0]->setValue (0.9f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (gainOfOneBlock() - 1.8f) < 1.0e-4f; }));

    // The plug-in's own state carries the value back, and the host keeps a copy of it.
    juce::MemoryBlock state;
    sandbox->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    EXPECT_EQ (sandbox->getKeptState(), state);

    // Changed inside the sandbox (here by a restored state): the host's parameter follows.
    sandbox->getParameters()[0]->setValue (0.3f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (gainOfOneBlock() - 0.6f) < 1.0e-4f; }));
    sandbox->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (sandbox->getParameters()[0]->getValue() - 0.9f) < 1.0e-4f; }))
        << sandbox->getParameters()[0]->getValue();
    EXPECT_NEAR (gainOfOneBlock(), 1.8f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, CrashInsideProcessingLeavesTheHostAndTheOtherSlotsRunning)
{
    add ("VintaroTestGain", { 0.75f }, false);                                    // × 1.5
    const int crashing = add ("VintaroTestCrashInProcess", { 0.75f, fraction (40.0f) }, true); // × 1.5, crashes after 40 blocks
    add ("VintaroTestGain", { 0.25f }, false);                                    // × 0.5
    ASSERT_NE (processor->getSlotSandbox (crashing), nullptr);
    const int sandboxPid = processor->getSlotSandbox (crashing)->getSandboxProcessId();

    const auto audio = runPacedBlocks (150);
    ASSERT_EQ (audio->done.load(), 150);
    EXPECT_NEAR (audio->gains[20], 1.125f, 1.0e-4f);
    // After the crash the slot passes its input; the slots around it still process.
    EXPECT_NEAR (audio->gains.back(), 0.75f, 1.0e-4f);
    EXPECT_TRUE (processor->isSlotCrashed (crashing));
    EXPECT_FALSE (ProcessIdentity::isRunning (sandboxPid));
}

TEST_F (SandboxedSlotTest, HangInsideProcessingIsEndedAndTheSlotPlaysDry)
{
    const int hanging = add ("VintaroTestHangInProcess", { 0.75f, fraction (10.0f) }, true);
    const int sandboxPid = processor->getSlotSandbox (hanging)->getSandboxProcessId();

    const auto audio = runPacedBlocks (180, true, 20);
    ASSERT_EQ (audio->done.load(), 180);
    EXPECT_NEAR (audio->gains[5], 1.5f, 1.0e-4f);
    EXPECT_NEAR (audio->gains.back(), 1.0f, 1.0e-4f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->isSlotCrashed (hanging); }, 5000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! ProcessIdentity::isRunning (sandboxPid); }, 5000));
}

TEST_F (SandboxedSlotTest, TwoHangingSandboxesShareOneWaitAndEveryBlockIsOnTime)
{
    // Each may wait only for what the other left of the block's budget: two stalled sandboxes
    // together still give the host its block in time.
    const int first = add ("VintaroTestHangInProcess", { 0.75f, fraction (10.0f) }, true);
    const int second = add ("VintaroTestHangInProcess", { 0.75f, fraction (10.0f) }, true);

    const auto audio = runPacedBlocks (150, true, 20);
    ASSERT_EQ (audio->done.load(), 150);
    EXPECT_NEAR (audio->gains[5], 1.5f * 1.5f, 1.0e-4f);
    EXPECT_NEAR (audio->gains.back(), 1.0f, 1.0e-4f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->isSlotCrashed (first) && processor->isSlotCrashed (second); }, 5000));
}

TEST_F (SandboxedSlotTest, ASandboxThatIsAliveButTooSlowIsShownUntilItKeepsUp)
{
    // 60 ms a block against 21 ms periods: every answer comes after the host has moved on, even
    // when a loaded machine makes the host's own blocks late.
    const int slow = add ("VintaroTestSlowBlocks", { 0.75f, fraction (1.0f), fraction (60.0f) }, true);
    auto* sandbox = processor->getSlotSandbox (slow);
    ASSERT_NE (sandbox, nullptr);

    // The timing of every block is the two-hang test's concern: here, what the slot shows.
    auto audio = runPacedBlocks (100, false);
    EXPECT_TRUE (processor->isSlotTooSlow (slow));
    EXPECT_FALSE (processor->isSlotCrashed (slow));
    EXPECT_GT (sandbox->getMissedBlocks(), 50);
    EXPECT_NEAR (audio->gains.back(), 1.0f, 1.0e-4f); // dry

    sandbox->getParameters()[2]->setValue (0.0f);
    audio = runPacedBlocks (150, false);
    EXPECT_FALSE (processor->isSlotTooSlow (slow));
    EXPECT_NEAR (audio->gains.back(), 1.5f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, AStateLargerThanThePipeCarriesNeverReplacesTheLastOneThatCame)
{
    // The big-state fixture's saved form holds its bytes twice in base64 (component and
    // controller parts): this many MiB make a state just over the pipe's cap.
    constexpr size_t mebibyte = 1024 * 1024;
    const auto overCapMiB = (float) (SandboxMessage::maxStateBytes / mebibyte * 3 / 8 + 4);
    const int slot = add ("VintaroTestBigState", { 0.25f }, true);
    auto* sandbox = processor->getSlotSandbox (slot);
    ASSERT_NE (sandbox, nullptr);
    const auto pluginStateSaved = [&] { return savedState (*processor)->getChildElement (slot)->getStringAttribute ("pluginState"); };

    const auto good = pluginStateSaved();
    ASSERT_TRUE (good.isNotEmpty());
    EXPECT_FALSE (processor->isSlotStateTooLarge (slot));

    // The plug-in grows past the cap: saves keep the last state that came, and the row says
    // so (from the save's answer, or from the sandbox's notice once the parameter rests, which
    // comes however long a large state takes to make there).
    sandbox->getParameters()[1]->setValue (overCapMiB / 512.0f);
    pumpMessagesUntil ([] { return false; }, 300); // the parameter goes over with the next tick
    EXPECT_EQ (pluginStateSaved(), good);
    // Making and wrapping a state of that size takes the sandbox tens of seconds under Wine.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->isSlotStateTooLarge (slot); }, 60000));
    juce::MemoryBlock kept;
    ASSERT_TRUE (kept.fromBase64Encoding (good));
    EXPECT_EQ (sandbox->getKeptState(), kept);
    pumpMessagesUntil ([] { return false; }, 1500); // a notice after it replaces nothing either
    EXPECT_EQ (sandbox->getKeptState(), kept);
    EXPECT_EQ (pluginStateSaved(), good);
    EXPECT_FALSE (processor->isSlotCrashed (slot));

    // Small again: its state comes through and the row clears.
    sandbox->getParameters()[1]->setValue (2.0f / 512.0f);
    pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_EQ (pluginStateSaved(), good);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor->isSlotStateTooLarge (slot); }, 20000));

    // A restored state the pipe cannot carry stays what saves give, whole; it is not sent.
    juce::MemoryBlock restored (SandboxMessage::maxStateBytes + 1024, true);
    restored.replaceAll (kept.getData(), kept.getSize());
    restored.setSize (SandboxMessage::maxStateBytes + 1024, true);
    sandbox->setStateInformation (restored.getData(), (int) restored.getSize());
    EXPECT_TRUE (processor->isSlotStateTooLarge (slot));
    juce::MemoryBlock saved;
    ASSERT_TRUE (saved.fromBase64Encoding (pluginStateSaved()));
    EXPECT_TRUE (saved == restored) << saved.getSize();
    EXPECT_FALSE (processor->isSlotCrashed (slot));
}

TEST_F (SandboxedSlotTest, RestoringAStateThatTakesLongerThanFiveSecondsKeepsTheSandbox)
{
    // Large samplers take this long to load a project's state: the message thread does not
    // wait for it, the slot says it is loading and plays on here until its sandbox is ready.
    const int slot = add ("VintaroTestSlowRestore", { 0.8f, 0.0f, fraction (5500.0f) }, false);
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (processor->setSlotSandboxed (slot, true));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) SandboxWaitScope::messageThreadMaxMs + 500u);
    EXPECT_TRUE (processor->isSlotLoading (slot));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->getSlotSandbox (slot) != nullptr; }, 20000));
    auto* sandbox = processor->getSlotSandbox (slot);
    ASSERT_NE (sandbox, nullptr);
    EXPECT_FALSE (sandbox->isCrashed());
    EXPECT_FALSE (processor->isSlotLoading (slot));
    processor->setNonRealtime (true);
    EXPECT_NEAR (gainOfOneBlock(), 1.6f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, TurningTheSandboxOffWhileItStartsKeepsThePluginHere)
{
    const int slot = add ("VintaroTestSlowRestore", { 0.8f, 0.0f, fraction (4000.0f) }, false);
    auto* here = processor->getSlotInstance (slot);
    EXPECT_TRUE (processor->setSlotSandboxed (slot, true));
    ASSERT_TRUE (processor->isSlotLoading (slot));
    // The later choice stands: the sandbox that becomes ready later does not take the slot.
    EXPECT_TRUE (processor->setSlotSandboxed (slot, false));
    EXPECT_FALSE (processor->isSlotLoading (slot));
    pumpMessagesUntil ([] { return false; }, 6000);
    EXPECT_EQ (processor->getSlotInstance (slot), here);
    EXPECT_EQ (processor->getSlotSandbox (slot), nullptr);
    EXPECT_NEAR (gainOfOneBlock(), 1.6f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, AMeteringPluginSendsParametersNotItsState)
{
    add ("VintaroTestMeter", { 0.5f }, true);
    auto* sandbox = processor->getSlotSandbox (0);
    ASSERT_NE (sandbox, nullptr);
    processor->setNonRealtime (true);
    pumpMessagesUntil ([] { return false; }, 500); // what moving it into the sandbox told
    const int noticesBefore = sandbox->getStateNotices();

    // Two seconds of a level that moves on every block: the host sees the level, and no state.
    const auto until = juce::Time::getMillisecondCounter() + 2000;
    while (juce::Time::getMillisecondCounter() < until)
    {
        gainOfOneBlock();
        pumpMessagesUntil ([] { return false; }, 20);
    }
    EXPECT_GT (sandbox->getParameters()[1]->getValue(), 0.05f);
    EXPECT_EQ (sandbox->getStateNotices(), noticesBefore);

    // The kept state may be older than the last parameter moves: a reloaded sandbox gets them.
    sandbox->getParameters()[0]->setValue (0.9f);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (gainOfOneBlock() - 1.8f) < 1.0e-4f; }));
    ASSERT_TRUE (ProcessIdentity::terminate (sandbox->getSandboxProcessId()));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->isSlotCrashed (0); }, 5000));
    ASSERT_TRUE (processor->reloadSlot (0)) << sandbox->getLastError();
    EXPECT_NEAR (gainOfOneBlock(), 1.8f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, RemovingASlotWhoseSandboxHangsLosesNothing)
{
    add ("VintaroTestGain", { 0.75f }, false);
    const int hanging = add ("VintaroTestHangInProcess", { 0.5f, fraction (2.0f) }, true);
    const int sandboxPid = processor->getSlotSandbox (hanging)->getSandboxProcessId();
    for (int i = 0; i < 4; ++i)
        gainOfOneBlock(); // now stuck inside the plug-in

    const auto start = juce::Time::getMillisecondCounter();
    processor->removeSlot (hanging);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 3000u);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! ProcessIdentity::isRunning (sandboxPid); }, 3000));
    ASSERT_EQ (processor->getNumSlots(), 1);
    EXPECT_NEAR (gainOfOneBlock(), 1.5f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, ReloadRunsTheSlotAgainWithItsLastState)
{
    add ("VintaroTestGain", { 0.8f }, true);
    auto* sandbox = processor->getSlotSandbox (0);
    processor->setNonRealtime (true);
    EXPECT_NEAR (gainOfOneBlock(), 1.6f, 1.0e-4f);

    ASSERT_TRUE (ProcessIdentity::terminate (sandbox->getSandboxProcessId()));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->isSlotCrashed (0); }, 5000));
    EXPECT_NEAR (gainOfOneBlock(), 1.0f, 1.0e-4f);

    ASSERT_TRUE (processor->reloadSlot (0)) << sandbox->getLastError();
    EXPECT_FALSE (processor->isSlotCrashed (0));
    EXPECT_NEAR (gainOfOneBlock(), 1.6f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, TheChoiceIsSavedAndRestoredAndOlderStatesStayInProcess)
{
    add ("VintaroTestGain", { 0.8f }, true);
    add ("VintaroTestGain", { 0.7f }, false);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto xml = savedState (*processor);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->getChildElement (0)->getBoolAttribute ("sandboxed"));
    EXPECT_FALSE (xml->getChildElement (1)->hasAttribute ("sandboxed"));

    auto restored = makeTestProcessor();
    restored->setSandboxProgram (TestPlugins::bundledWorker());
    restored->prepareToPlay (sampleRate, blockSize);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (restored->getNumSlots(), 2);
    EXPECT_NE (restored->getSlotSandbox (0), nullptr);
    EXPECT_EQ (restored->getSlotSandbox (1), nullptr);
    restored->setNonRealtime (true);
    const auto out = processConstant (*restored, blockSize, blockSize, input, input);
    EXPECT_NEAR (out.getSample (0, 10) / input, 1.6f * 1.4f, 1.0e-4f);

    // Back in the host: the same sound, the choice cleared.
    ASSERT_TRUE (restored->setSlotSandboxed (0, false));
    EXPECT_EQ (restored->getSlotSandbox (0), nullptr);
    EXPECT_FALSE (restored->isSlotSandboxChosen (0));
    const auto again = processConstant (*restored, blockSize, blockSize, input, input);
    EXPECT_NEAR (again.getSample (0, 10) / input, 1.6f * 1.4f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, WithoutTheSandboxProgramTheSlotStaysInProcessAndSaysWhy)
{
    processor->setSandboxProgram (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-sandbox"));
    add ("VintaroTestGain", { 0.8f }, false);
    EXPECT_TRUE (processor->setSlotSandboxed (0, true));
    EXPECT_EQ (processor->getSlotSandbox (0), nullptr);
    EXPECT_TRUE (processor->isSlotSandboxChosen (0));
    EXPECT_TRUE (processor->getPendingNotice().contains (UiText::str (UiText::sandboxProgramMissing)));
    EXPECT_NEAR (gainOfOneBlock(), 1.6f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, TheProcessAndItsMemoryGoWithTheSlot)
{
    add ("VintaroTestGain", {}, true);
    auto* sandbox = processor->getSlotSandbox (0);
    const int pid = sandbox->getSandboxProcessId();
    const auto memoryName = sandbox->getSandboxMemoryName();
    EXPECT_TRUE (ProcessIdentity::isRunning (pid));
#if ! JUCE_WINDOWS
    // Unnamed as soon as both sides have it: nothing is left behind however they end. (A
    // Windows mapping has its name as long as a handle is open and goes with the last one.)
    EXPECT_FALSE (SandboxMemory::nameExists (memoryName));
#endif

    // Ended with the slot (the system may take a moment to report it gone).
    processor->removeSlot (0);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! ProcessIdentity::isRunning (pid); }, 3000));
    EXPECT_FALSE (SandboxMemory::nameExists (memoryName));
}

TEST_F (SandboxedSlotTest, TheSandboxEndsWhenItsHostIsKilled)
{
    PeerProcess peer ({ VINTARO_SANDBOX_PEER, TestPlugins::bundledWorker().getFullPathName() });
    ASSERT_TRUE (peer.isStarted());
    const auto line = peer.readLine();
    ASSERT_TRUE (line.startsWith ("sandbox ")) << line;
    const int pid = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    ASSERT_TRUE (ProcessIdentity::isRunning (pid));

    peer.kill();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! ProcessIdentity::isRunning (pid); }, 5000));
}

TEST_F (SandboxedSlotTest, ASandboxThatLiesCostsTheChainNothing)
{
    struct Case
    {
        const char* mode;
        bool loads, offline, crashes;
        int blocks;
    };
    // Offline, every answer is waited for: a block missed on a busy machine would play the input
    // delayed by the latency the liar claimed (silence at first), which is right but not what
    // is checked here. Liars that never answer in earnest stay in real time, except the one
    // that cycles old numbers, which must not hold an offline render for ever.
    const Case cases[] = {
        { "garbage", true, true, false, 200 },   // absurd samples play dry
        { "wrongseq", true, false, true, 200 },
        { "flood", true, true, false, 200 },
        { "latency", true, true, false, 200 },
        { "badload", false, true, false, 200 },
        { "badtext", true, true, false, 200 },   // its texts read as none
        { "cycle", true, true, true, 3 },
#if JUCE_LINUX
        { "shrink", true, false, true, 200 },    // a shrunk block would kill the host's audio thread
#endif
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        TestSystem::setVariable ("VINTARO_LIAR_MODE", c.mode);
        auto host = makeTestProcessor();
        host->setSandboxProgram (juce::File (VINTARO_LYING_SANDBOX));
        host->prepareToPlay (sampleRate, blockSize);
        ASSERT_TRUE (host->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        ASSERT_TRUE (host->addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*host->getSlotInstance (1), 0, 0.75f); // × 1.5 after the liar
        host->setNonRealtime (c.offline);

        EXPECT_EQ (host->setSlotSandboxed (0, true), c.loads);
        EXPECT_EQ (host->getSlotSandbox (0) != nullptr, c.loads);
        const auto start = juce::Time::getMillisecondCounter();
        for (int i = 0; i < c.blocks; ++i)
        {
            const auto out = processConstant (*host, blockSize, blockSize, input, input);
            ASSERT_NEAR (out.getSample (1, blockSize / 2), input * 1.5f, 1.0e-5f) << "block " << i;
        }
        // Offline too, a sandbox that makes no progress is given up within the hang bound.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) SandboxSession::offlineHangTimeoutMs + 3000u);
        pumpMessagesUntil ([] { return false; }, 300);
        auto* slot = host->getSlotInstance (0);
        ASSERT_NE (slot, nullptr);
        EXPECT_GE (slot->getLatencySamples(), 0);
        EXPECT_LE (slot->getLatencySamples(), PluginTiming::latencyCapSamples (host->getChainSampleRate()));
        for (auto* parameter : slot->getParameters())
        {
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);
            if (juce::String (c.mode) == "badtext")
            {
                // Text that is not UTF-8 never got this far: no name, the value shown as a number.
                EXPECT_TRUE (parameter->getName (3).isEmpty());
                EXPECT_EQ (parameter->getCurrentValueAsText(), "0.500");
                EXPECT_EQ (MacroTarget::idOf (*parameter), "0");
            }
        }
        if (c.crashes)
            EXPECT_TRUE (pumpMessagesUntil ([&] { return host->isSlotCrashed (0); }, 5000));
        else if (c.loads)
            EXPECT_FALSE (host->isSlotCrashed (0)) << "its process still runs: "
                                                   << ProcessIdentity::isRunning (host->getSlotSandbox (0)->getSandboxProcessId());
        if (juce::String (c.mode) == "garbage")
            EXPECT_GT (host->getSlotSandbox (0)->getFaultyBlocks(), 0);

        // Whatever it did, the slot goes cleanly and the rest of the chain plays on.
        host->removeSlot (0);
        EXPECT_NEAR (processConstant (*host, blockSize, blockSize, input, input).getSample (0, 3), input * 1.5f, 1.0e-5f);
    }
    TestSystem::unsetVariable ("VINTARO_LIAR_MODE");
}

namespace
{
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::int64 samples = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (132.0);
        p.setIsPlaying (true);
        p.setTimeInSamples (samples);
        return p;
    }
};
} // namespace

TEST_F (SandboxedSlotTest, TransportMidiAndLatencyReachTheSandboxAsTheyReachAPluginHere)
{
    auto inProcess = makeTestProcessor();
    inProcess->prepareToPlay (sampleRate, blockSize);
    FixedPlayHead head;
    processor->setPlayHead (&head);
    inProcess->setPlayHead (&head);
    processor->setNonRealtime (true);
    inProcess->setNonRealtime (true);

    const auto addToBoth = [&] (const char* fixture) {
        ASSERT_TRUE (inProcess->addPluginToChain (TestPlugins::describe (fixture)));
        add (fixture, {}, true);
        ASSERT_NE (processor->getSlotSandbox (processor->getNumSlots() - 1), nullptr);
    };
    // Both chains get the same blocks, notes and position; the sandboxed one must sound the same.
    const auto runBoth = [&] (const std::function<void (const juce::AudioBuffer<float>&)>& checkFirst) {
        for (int block = 0; block < 4; ++block)
        {
            head.samples = block * blockSize;
            juce::MidiBuffer notes;
            notes.addEvent (juce::MidiMessage::noteOn (1, 40 + block * 7, (juce::uint8) 90), 100 + block);
            juce::MidiBuffer notesB (notes);
            auto a = makeStereoBuffer (blockSize, [] (int, int) { return 0.0f; });
            juce::AudioBuffer<float> b (a);
            processor->processBlock (a, notes);
            inProcess->processBlock (b, notesB);
            if (block == 0)
                checkFirst (a);
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; s += 17)
                    ASSERT_EQ (a.getSample (c, s), b.getSample (c, s)) << "block " << block << " channel " << c << " sample " << s;
        }
    };

    addToBoth ("VintaroTestNoteMeter");
    runBoth ([] (const juce::AudioBuffer<float>& out) {
        EXPECT_FLOAT_EQ (out.getSample (0, 99), 0.0f);
        EXPECT_FLOAT_EQ (out.getSample (0, 200), 40.0f / 128.0f);
    });
    addToBoth ("VintaroTestTransport"); // writes over the signal: tempo left, mode and position right
    runBoth ([] (const juce::AudioBuffer<float>& out) {
        EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.132f);
        EXPECT_FLOAT_EQ (out.getSample (1, 0), 200.0f);
    });

    // The plug-in changes its latency in the sandbox: the host hears of it.
    addToBoth ("VintaroTestLatency");
    processor->getSlotInstance (2)->getParameters()[0]->setValue (0.25f);
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        processConstant (*processor, blockSize, blockSize, input, input);
        return processor->getLatencySamples() == 250;
    }, 5000)) << processor->getLatencySamples();
    processor->setPlayHead (nullptr);
    inProcess->setPlayHead (nullptr);
}

TEST_F (SandboxedSlotTest, ABlockLongerThanTheSharedBlockKeepsItsNotesAndPositionInEveryPiece)
{
    constexpr int longBlock = 20000; // three pieces: 8192, 8192, 3616
    constexpr int piece = 8192;
    auto inProcess = makeTestProcessor();
    inProcess->prepareToPlay (sampleRate, longBlock);
    processor->prepareToPlay (sampleRate, longBlock);
    FixedPlayHead head;
    processor->setPlayHead (&head);
    processor->setNonRealtime (true);
    inProcess->setNonRealtime (true);
    ASSERT_TRUE (inProcess->addPluginToChain (TestPlugins::describe ("VintaroTestNoteMeter")));
    add ("VintaroTestNoteMeter", {}, true);
    ASSERT_NE (processor->getSlotSandbox (0), nullptr);

    // A note in each piece in turn, on a piece's first and last samples too: each is heard
    // where it was sent (the meter follows a block's last note, so one note per block).
    const std::vector<int> notePositions { 100, 9000, 19000, piece, 2 * piece - 1, -1 };
    for (size_t block = 0; block < notePositions.size(); ++block)
    {
        juce::MidiBuffer notes;
        if (notePositions[block] >= 0)
            notes.addEvent (juce::MidiMessage::noteOn (1, 30 + (int) block, (juce::uint8) 90), notePositions[block]);
        juce::MidiBuffer notesB (notes);
        auto a = makeStereoBuffer (longBlock, [] (int, int) { return 0.0f; });
        juce::AudioBuffer<float> b (a);
        processor->processBlock (a, notes);
        inProcess->processBlock (b, notesB);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < longBlock; ++s)
                ASSERT_EQ (a.getSample (c, s), b.getSample (c, s)) << "block " << block << " channel " << c << " sample " << s;
    }
    EXPECT_FLOAT_EQ (processConstant (*processor, longBlock, longBlock, 0.0f, 0.0f).getSample (0, 0), 34.0f / 128.0f);

    // Each piece is told where it starts.
    processor->removeSlot (0);
    add ("VintaroTestTransport", {}, true);
    head.samples = 500000;
    const auto out = processConstant (*processor, longBlock, longBlock, 0.0f, 0.0f);
    for (const int s : { 0, piece - 1, piece, 2 * piece - 1, 2 * piece, longBlock - 1 })
        EXPECT_EQ (out.getSample (1, s), (float) ((2.0e6 + 500000 + (s / piece) * piece) * 1.0e-4)) << s;
    processor->setPlayHead (nullptr);
}

TEST (SandboxFallback, PlaysTheInputDelayedByTheLatencyAndFadesAtEveryChange)
{
    constexpr int block = 256;
    constexpr int latency = 100;
    SandboxFallback fallback;
    fallback.prepare (2, block, 48000.0);
    int t = 0;
    // A ramp: the value says which input sample it is.
    const auto nextInput = [&t] {
        auto b = makeStereoBuffer (block, [&t] (int, int s) { return (float) (t + s); });
        t += block;
        return b;
    };

    // The plug-in is heard first; its last sample is -5 (far from the dry signal).
    auto wet = nextInput();
    fallback.pushInput (wet);
    juce::FloatVectorOperations::fill (wet.getWritePointer (0), -5.0f, block);
    juce::FloatVectorOperations::fill (wet.getWritePointer (1), -5.0f, block);
    fallback.acceptWet (wet, latency);

    // Then the sandbox misses: the input delayed by the latency, reached without a jump.
    auto dry = nextInput();
    fallback.pushInput (dry);
    fallback.replaceWithDry (dry, latency);
    EXPECT_TRUE (fallback.isPlayingDry());
    EXPECT_LT (std::abs (dry.getSample (0, 0) - -5.0f), 2.0f);
    for (int s = 200; s < block; ++s)
        ASSERT_EQ (dry.getSample (1, s), (float) (block + s - latency)) << s;

    // The plug-in answers again: it fades in from the delayed input.
    auto back = nextInput();
    const float firstDry = (float) (2 * block - latency);
    fallback.pushInput (back);
    juce::FloatVectorOperations::fill (back.getWritePointer (0), 1000.0f, block);
    fallback.acceptWet (back, latency);
    EXPECT_FALSE (fallback.isPlayingDry());
    EXPECT_LT (std::abs (back.getSample (0, 0) - firstDry), 20.0f);
    EXPECT_EQ (back.getSample (0, block - 1), 1000.0f);
}

namespace
{
/** A chain state: × 1.5 in the host, then plug-ins that hang in their sandboxes while loading,
    preparing and restoring their (armed) states, then × 0.5 in the host. */
juce::MemoryBlock stateWithHangingSandboxes (VintaroAudioProcessor& restorer)
{
    auto maker = makeTestProcessor();
    maker->prepareToPlay (sampleRate, blockSize);
    const auto addHere = [&] (const char* fixture, float first, float second) {
        EXPECT_TRUE (maker->addPluginToChain (TestPlugins::describe (fixture))) << fixture;
        auto& instance = *maker->getSlotInstance (maker->getNumSlots() - 1);
        setPluginParameter (instance, 0, first);
        if (second > 0.0f)
            setPluginParameter (instance, 1, second);
    };
    addHere ("VintaroTestGain", 0.75f, 0.0f);
    addHere ("VintaroTestHangInPrepare", 0.5f, 1.0f);
    addHere ("VintaroTestHangInSetState", 0.5f, 1.0f);
    addHere ("VintaroTestGain", 0.25f, 0.0f);
    auto xml = savedState (*maker);
    // The one that hangs while loading cannot be loaded here: its slot is the prepare one's, renamed.
    const auto hangInLoad = TestPlugins::describe ("VintaroTestHangInLoad");
    restorer.getKnownPluginList().addType (hangInLoad);
    auto* loading = new juce::XmlElement (*xml->getChildElement (1));
    loading->setAttribute ("pluginPath", hangInLoad.fileOrIdentifier);
    loading->setAttribute ("pluginUid", hangInLoad.uniqueId);
    loading->setAttribute ("pluginName", hangInLoad.name);
    loading->removeAttribute ("slotUid");
    xml->insertChildElement (loading, 1);
    for (int i = 1; i <= 3; ++i)
        xml->getChildElement (i)->setAttribute ("sandboxed", true);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    return state;
}

juce::uint32 millisTaken (const std::function<void()>& call)
{
    const auto start = juce::Time::getMillisecondCounter();
    call();
    return juce::Time::getMillisecondCounter() - start;
}

/** What the message thread may wait, and a slice for a busy machine (under Wine on two cores
    busy with other tests a restore of five slots takes a second beside the wait): far below
    the hangs themselves, which last until the sandbox is ended a minute later. */
constexpr juce::uint32 boundMs = SandboxWaitScope::messageThreadMaxMs + 3000;

/** How long a hung sandbox may take to be ended and shown as crashed: its minute without a
    beat, counted from when it is watched, which under Wine on two cores busy with two test
    runs came more than 45 s after the restore that started it (three sandboxes start at
    once there, beside the other tests' programs). Waited for only when it does not come. */
constexpr int crashNoticeBoundMs = 2 * SandboxSession::messageHangTimeoutMs + 30000;

/** The sandbox prepares its plug-in as it loads it (with no state yet): the one that hangs in
    its preparation does so once the host's rate changes. */
constexpr double changedRate = sampleRate * 2.0;
} // namespace

TEST_F (SandboxedSlotTest, PluginsThatHangLoadingPreparingOrRestoringNeverHoldTheMessageThread)
{
    const auto state = stateWithHangingSandboxes (*processor);
    EXPECT_LT (millisTaken ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); }), boundMs);
    ASSERT_EQ (processor->getNumSlots(), 5);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE (processor->isSlotLoading (i)) << i;
    EXPECT_LT (millisTaken ([&] { processor->prepareToPlay (changedRate, blockSize); }), boundMs);
    EXPECT_TRUE (processor->isSlotLoading (2));

    // The hanging slots play dry, the others play, every block on time.
    auto audio = runPacedBlocks (60);
    EXPECT_NEAR (audio->gains.back(), 0.75f, 1.0e-4f);
    // Saving and preparing again do not wait for them either; the saved states are the restored ones.
    std::unique_ptr<juce::XmlElement> saved;
    EXPECT_LT (millisTaken ([&] { saved = savedState (*processor); }), boundMs);
    ASSERT_NE (saved, nullptr);
    const auto original = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ (saved->getChildElement (i)->getStringAttribute ("pluginState"),
                   original->getChildElement (i)->getStringAttribute ("pluginState")) << i;
    EXPECT_LT (millisTaken ([&] { processor->prepareToPlay (sampleRate, blockSize); }), boundMs);

    // Their message threads stop beating: each sandbox is ended and its slot shown as crashed,
    // not as loading. Each is watched for on its own: a slot whose sandbox ended while starting
    // is started again by the revival timer a pause later, which may come before the last of
    // the three has been ended.
    std::array<bool, 4> seenCrashed {}, seenLoadingWhenCrashed {};
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        for (int i = 1; i <= 3; ++i)
            if (processor->isSlotCrashed (i))
            {
                seenCrashed[(size_t) i] = true;
                seenLoadingWhenCrashed[(size_t) i] = seenLoadingWhenCrashed[(size_t) i] || processor->isSlotLoading (i);
            }
        return seenCrashed[1] && seenCrashed[2] && seenCrashed[3];
    }, crashNoticeBoundMs));
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE (seenLoadingWhenCrashed[(size_t) i]) << i;
    // Trying them again starts sandboxes that hang again: together they hold one wait.
    EXPECT_LT (millisTaken ([&] { processor->reviveMissingSlots(); }), boundMs);
    audio = runPacedBlocks (20);
    EXPECT_NEAR (audio->gains.back(), 0.75f, 1.0e-4f);
}

TEST_F (SandboxedSlotTest, ClosingWhileSandboxesHangWaitsForNone)
{
    const auto state = stateWithHangingSandboxes (*processor);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->prepareToPlay (changedRate, blockSize);
    // Long enough for every sandbox to be inside its hang; the sandboxes still starting hold
    // none of the message thread's callbacks meanwhile.
    EXPECT_LT (millisTaken ([] { pumpMessagesUntil ([] { return false; }, 1500); }), 1500u + boundMs);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE (processor->isSlotLoading (i)) << i;
    EXPECT_LT (millisTaken ([&] {
        processor->releaseResources();
        processor.reset();
    }), boundMs); // a wait for any of them would last until its start gave up, ten seconds and more
}
