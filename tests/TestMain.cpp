// Runs every test with the framework's message loop set up on the main thread, as a host
// would, and with the user's folders moved into a fresh temporary home so that no test
// reads or writes the real application-data folder.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include "plugin/triggers/RampChannel.h"

#include <sys/mman.h>

#include <cstdlib>
#include <unistd.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Named after the process: test processes run side by side and must not share a home.
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("vintaro-test-home-" + juce::String (getpid()));
    home.deleteRecursively();
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    // VST 2 plug-ins installed on the machine stay out of the tests' scans.
    setenv ("VST_PATH", home.getChildFile (".vst").getFullPathName().toRawUTF8(), 1);
    // Shared memory private to this test process and the helper processes it starts.
    setenv ("VINTARO_SESSION_SCOPE", ("test" + juce::String (getpid())).toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    shm_unlink (SharedMemoryBlock::platformName (RampChannel::sharedName).toRawUTF8());
    return result;
}
