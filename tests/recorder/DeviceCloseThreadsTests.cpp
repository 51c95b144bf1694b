// Device closes that hang when the host lets the plug-in go: the last instance's leaving waits
// for them with a bound, and a module whose code a thread still runs stays loaded through the
// host's unload.
#include "plugin/recorder/DeviceCloseThreads.h"
#include "plugin/floating/RecorderController.h"
#include "plugin/common/AppDataFolder.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include "support/SoundRig.h"

 #include <atomic>
 #include <csignal>
 #include <dlfcn.h>

namespace
{
/** A sound server of the test's own (scripts/sound-server.sh) that this process's clients use
    while it lives: stopping it disturbs no other test. */
class PrivateSoundServer
{
public:
    PrivateSoundServer()
    {
        juce::ChildProcess start;
        if (! start.start (juce::StringArray { "bash", VINTARO_SOUND_SERVER_SCRIPT, "start", folder.getFullPathName() }))
            return;
        const auto env = start.readAllProcessOutput();
        const auto server = env.fromFirstOccurrenceOf ("PULSE_SERVER=", false, false).upToFirstOccurrenceOf (" ", false, false);
        pid = folder.getChildFile ("pid").loadFileAsString().trim().getIntValue();
        if (server.startsWith ("unix:") && pid > 0)
            setenv ("PULSE_SERVER", server.toRawUTF8(), 1);
    }

    ~PrivateSoundServer()
    {
        resume();
        juce::ChildProcess stop;
        if (stop.start (juce::StringArray { "bash", VINTARO_SOUND_SERVER_SCRIPT, "stop", folder.getFullPathName() }))
            stop.waitForProcessToFinish (10000);
        setenv ("PULSE_SERVER", previousServer.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    bool isRunning() const { return pid > 0; }
    /** Stops the server's process: its clients wait for answers that do not come. */
    void pause() { kill (pid, SIGSTOP); }
    void resume()
    {
        if (pid > 0)
            kill (pid, SIGCONT);
    }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-pulse", "");
    juce::String previousServer = juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {});
    int pid = 0;
};

/** Runs a function when it goes, however the test ends. */
struct AtExit
{
    std::function<void()> f;
    ~AtExit() { f(); }
};
} // namespace

TEST (DeviceCloseThreads, AMicrophoneCloseThatHangsWhenTheLastInstanceGoesIsWaitedForWithABoundAndKeptTrackOf)
{
    if (! SoundRig::available())
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh";
    PrivateSoundServer server;
    ASSERT_TRUE (server.isRunning());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-hang-rec", "");
    {
        SoundRig rig;
        const auto mic = rig.addSink ("hang_mic", 48000);
        ASSERT_TRUE (mic.isNotEmpty());
        SoundRig::useMonitorAsDefaultSource (mic);
        RecorderSettings s;
        s.micDevice = RecorderEngine::listMicDevices()[0];
        s.sourcesConfigured = true;
        s.seedVersion = RecorderSettings::currentSeedVersion;
        s.recordingDirectory = folder.getFullPathName();
        ASSERT_TRUE (s.write (RecorderSettings::getFile()));

        // Closes that earlier tests left hanging (a server that went away) are not this one's.
        const int runningBefore = DeviceCloseThreads::numRunning();
        auto processor = std::make_unique<VintaroAudioProcessor>();
        auto* engine = RecorderController::current() != nullptr ? RecorderController::current()->getEngine() : nullptr;
        ASSERT_NE (engine, nullptr);
        engine->startRecording();
        ASSERT_TRUE (engine->isMicOpen());
        pumpMessagesUntil ([] { return false; }, 300);

        // A stopped server answers nothing: the ALSA plug-in waits inside the device's close.
        server.pause();
        const AtExit resume { [&] { server.resume(); } };
        const auto before = juce::Time::getMillisecondCounterHiRes();
        processor.reset();
        const auto took = juce::Time::getMillisecondCounterHiRes() - before;

        // The close's own second, then the shutdown's bound; never for as long as the hang.
        EXPECT_GE (took, MicrophoneInput::closeTimeoutMs + RecorderController::closeWaitAtShutdownMs - 50);
        EXPECT_LT (took, MicrophoneInput::closeTimeoutMs + RecorderController::closeWaitAtShutdownMs + 1500);
        EXPECT_EQ (DeviceCloseThreads::numRunning(), runningBefore + 1);
        EXPECT_TRUE (AppDataFolder::location().getChildFile ("EditorTrace.log").loadFileAsString().contains ("still running at shutdown"));

        // Once the server answers again the close ends.
        server.resume();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return DeviceCloseThreads::numRunning() == runningBefore; }, 20000));
    }
    folder.deleteRecursively();
}

TEST (DeviceCloseThreads, AModuleWhoseCodeAThreadStillRunsOutlivesTheHostsUnloadOncePinned)
{
    using Start = bool (*) (int, std::atomic<int>*);

    // The loader unloads a module that is not pinned: the check below can tell.
    void* plain = dlopen (VINTARO_UNPINNED_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (plain, nullptr) << dlerror();
    dlclose (plain);
    EXPECT_EQ (dlopen (VINTARO_UNPINNED_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);

    void* module = dlopen (VINTARO_PINNED_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    auto start = reinterpret_cast<Start> (dlsym (module, "vintaroStartLingeringThread"));
    ASSERT_NE (start, nullptr);
    std::atomic<int> done { 0 };
    ASSERT_TRUE (start (300, &done));
    dlclose (module); // as the host does once the last instance is gone

    // Still mapped, and the thread finishes in its code (unmapped code would crash the process).
    void* again = dlopen (VINTARO_PINNED_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (again, nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return done.load() == 1; }, 5000));
    if (again != nullptr)
        dlclose (again);
}
#endif
