// Runs every test with the framework's message loop set up on the main thread, as a host
// would, and with the user's folders moved into a fresh temporary home so that no test
// reads or writes the real application-data folder.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include "plugin/common/AppDataFolder.h"
#include "plugin/recorder/RecorderOwnerLock.h"
#include "plugin/triggers/RampChannel.h"
#include "support/TestSystem.h"

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

#include <iostream>

namespace
{
/** Windows keeps application data in the profile, whatever the environment says: the tests
    may only run in a profile made for them (scripts/test-windows.sh makes one), and one at
    a time. */
bool takeOverProfile()
{
#if JUCE_WINDOWS
    if (juce::SystemStats::getEnvironmentVariable ("VINTARO_TEST_PROFILE", {}) != "1")
    {
        std::cerr << "These tests empty Vintaro's folder in the profile they run in: run them through "
                     "scripts/test-windows.sh, which gives them a profile of their own.\n";
        return false;
    }
    AppDataFolder::location().deleteRecursively();
#endif
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Listing the tests touches nothing.
    if (! ::testing::GTEST_FLAG (list_tests) && ! takeOverProfile())
        return 1;

    // Named after the process: test processes run side by side and must not share a home.
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("vintaro-test-home-" + juce::String (TestSystem::processId()));
    home.deleteRecursively();
    home.createDirectory();
    TestSystem::setVariable ("HOME", home.getFullPathName());
    // Temporary files too: the tests of one suite run as processes side by side, and two that
    // pick the same "nonexistent" name in a shared folder delete each other's files.
    const auto temp = home.getChildFile ("tmp");
    temp.createDirectory();
    TestSystem::setVariable ("TMPDIR", temp.getFullPathName());
    // Sound clients of the tests (the recorder's devices among them) use the run's own sound
    // server or none: they never start one for the user.
    home.getChildFile (".config/pulse/client.conf").create();
    home.getChildFile (".config/pulse/client.conf").replaceWithText ("autospawn = no\n");
    TestSystem::unsetVariable ("XDG_CONFIG_HOME");
    // VST 2 plug-ins installed on the machine stay out of the tests' scans.
    TestSystem::setVariable ("VST_PATH", home.getChildFile (".vst").getFullPathName());
    // A test that does not drive the desktop keeps its windows off it, where another test
    // clicks and types (scripts/side-display.sh).
    const auto sideDisplay = juce::SystemStats::getEnvironmentVariable ("VINTARO_SIDE_DISPLAY", {});
    if (sideDisplay.isNotEmpty() && juce::SystemStats::getEnvironmentVariable ("VINTARO_DESKTOP_TEST", {}).isEmpty())
        TestSystem::setVariable ("DISPLAY", sideDisplay);
    // Shared memory private to this test process and the helper processes it starts.
    TestSystem::setVariable ("VINTARO_SESSION_SCOPE", "test" + juce::String (TestSystem::processId()));

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
#if JUCE_LINUX
    shm_unlink (SharedMemoryBlock::platformName (RampChannel::sharedName).toRawUTF8());
    juce::File (RecorderOwnerLock::platformName()).deleteFile();
#endif
    return result;
}
