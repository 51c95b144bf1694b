// The control pipe between a sandboxed slot and its sandbox: states of several MiB cross it
// whole while both ends ping, and frames no honest sandbox sends end the sandbox at once.
// The real worker program and a fixture with a large state; lying sandboxes for the frames.
#include "plugin/sandbox/ProcessIdentity.h"
#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "support/ProcessorHarness.h"
#include "support/TestSystem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** The bytes each state carries after the big-state fixture's parameters. Under
    ThreadSanitizer the sandbox runs instrumented and a state of megabytes would outlast a
    request's time limit: a quarter MiB still goes through the pipe in many pieces. */
#if defined(__SANITIZE_THREAD__)
constexpr size_t extraStateBytes = 256 * 1024;
#else
constexpr size_t extraStateBytes = 2 * 1024 * 1024;
#endif

/** Both ends ping once a second, so what catches an unlucky ping is how long the states keep
    crossing, not how many cross: the rounds go on for trafficMs (about 25 pings each way) and
    at least minimumRounds, whatever a round costs here (a quarter second natively, four times
    that under an emulator), and no further than maximumRounds on a fast machine. */
constexpr juce::uint32 trafficMs = 25000;
constexpr int minimumRounds = 11;
constexpr int maximumRounds = 120;
/** Every so many rounds the sandbox is given a moment to send the state back on its own. */
constexpr int roundsPerNotice = 10;

PluginLoader::Settings testSettings()
{
    PluginLoader::Settings settings;
    settings.sampleRate = 48000.0;
    settings.blockSize = 512;
    return settings;
}

/** A state of the big-state fixture as the framework's hosting saves it (the component and
    the controller are one object there, so both parts hold the same bytes): the seed, then
    extraStateBytes of random bytes. The seed is a float exactly, so the host's own copy of the
    parameter can never differ from it. */
juce::MemoryBlock makeBigState (juce::Random& random, float seed)
{
    juce::MemoryOutputStream component;
    component.write ("VTST", 4);
    component.writeInt (1);
    component.writeDouble ((double) seed);
    juce::MemoryBlock extra (extraStateBytes);
    for (size_t i = 0; i < extra.getSize(); i += 4)
    {
        const auto word = (juce::uint32) random.nextInt();
        std::memcpy (static_cast<char*> (extra.getData()) + i, &word, 4);
    }
    component.write (extra.getData(), extra.getSize());

    juce::XmlElement wrapper ("VST3PluginState");
    const auto text = component.getMemoryBlock().toBase64Encoding();
    wrapper.createNewChildElement ("IComponent")->addTextElement (text);
    wrapper.createNewChildElement ("IEditController")->addTextElement (text);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (wrapper, state);
    return state;
}

/** Where the two blocks first differ, for a failure message (they are megabytes long). */
juce::String firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto common = juce::jmin (a.getSize(), b.getSize());
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return "byte " + juce::String ((juce::int64) i) + " of " + juce::String ((juce::int64) a.getSize());
    return "sizes " + juce::String ((juce::int64) a.getSize()) + " and " + juce::String ((juce::int64) b.getSize());
}

#if JUCE_LINUX
/** A figure of this process from /proc/self/status ("VmPeak", "VmSize", "VmRSS"), in bytes. */
juce::int64 processFigure (const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
        if (line.startsWith (name + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;
    return -1;
}
#endif
} // namespace

TEST (SandboxPipe, StatesOfSeveralMegabytesCrossWholeWhileBothEndsPing)
{
    auto created = SandboxedPluginInstance::create (TestPlugins::bundledWorker(), TestPlugins::describe ("VintaroTestBigState"),
                                                    testSettings());
    ASSERT_NE (created.instance, nullptr) << created.error;
    auto& sandbox = *created.instance;

    // A few states, each different from the one before it (made once: the framework's
    // wrapping of megabytes takes longer than the trip).
    juce::Random random (20240611);
    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < 5; ++i)
        states.push_back (makeBigState (random, (float) i / 1024.0f));
    ASSERT_GT (states[0].getSize(), extraStateBytes * 2);

    // Both ends ping once a second from a thread of their own while the states go through in
    // pieces; the sandbox also sends the state it was given back as a notice of its own when
    // given a moment. Every state must come back byte for byte, and the copy the host keeps too.
    const auto start = juce::Time::getMillisecondCounter();
    const auto keepCrossing = [start] (int round)
    {
        return round < minimumRounds || (round < maximumRounds && juce::Time::getMillisecondCounter() - start < trafficMs);
    };
    for (int round = 0; keepCrossing (round); ++round)
    {
        SCOPED_TRACE (round);
        const auto& state = states[(size_t) round % states.size()];
        sandbox.setStateInformation (state.getData(), (int) state.getSize());
        if (round % roundsPerNotice == 0)
        {
            pumpMessagesUntil ([] { return false; }, 300);
            const auto kept = sandbox.getKeptState();
            ASSERT_TRUE (kept == state) << firstDifference (kept, state);
        }

        juce::MemoryBlock back;
        sandbox.getStateInformation (back);
        ASSERT_FALSE (sandbox.isCrashed());
        ASSERT_TRUE (back == state) << firstDifference (back, state);
    }
    EXPECT_FALSE (sandbox.isCrashed());
}

TEST (SandboxPipe, AFrameNoSandboxWouldSendEndsItAtOnceAndReservesNothing)
{
    // "hugeframe" answers the state request with a header claiming 2 GiB and three bytes;
    // "badmagic" with a frame under another magic number. Either is the end of the sandbox.
    struct Case
    {
        const char* mode;
        bool claimsGigabytes;
    };
    for (const auto& c : { Case { "hugeframe", true }, Case { "badmagic", false } })
    {
        SCOPED_TRACE (c.mode);
        TestSystem::setVariable ("VINTARO_LIAR_MODE", c.mode);
        auto created = SandboxedPluginInstance::create (juce::File (VINTARO_LYING_SANDBOX), TestPlugins::describe ("VintaroTestGain"),
                                                        testSettings());
        ASSERT_NE (created.instance, nullptr) << created.error;
        auto& sandbox = *created.instance;
        const int pid = sandbox.getSandboxProcessId();
#if JUCE_LINUX
        const auto sizeBefore = juce::jmax (processFigure ("VmSize"), processFigure ("VmPeak"));
        const auto residentBefore = processFigure ("VmRSS");
        ASSERT_GT (sizeBefore, 0);
#endif

        // No audio runs, so the watchdog has no block to miss: only the pipe can tell.
        const auto start = juce::Time::getMillisecondCounter();
        juce::MemoryBlock state;
        sandbox.getStateInformation (state);
        EXPECT_TRUE (sandbox.isCrashed()); // when the request returns, not later
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! ProcessIdentity::isRunning (pid); }, 3000));

#if JUCE_LINUX
        // The claim was never allocated, not even as untouched pages (the framework's reader
        // took 2 GiB at once, zeroed, and copied what it had read when the pipe closed).
        if (c.claimsGigabytes)
        {
            EXPECT_LT (processFigure ("VmPeak") - sizeBefore, (juce::int64) 256 * 1024 * 1024);
            EXPECT_LT (processFigure ("VmRSS") - residentBefore, (juce::int64) 64 * 1024 * 1024);
        }
#endif
    }
    TestSystem::unsetVariable ("VINTARO_LIAR_MODE");
}
