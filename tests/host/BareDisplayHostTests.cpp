// Hosts run by scripts, or for headless rendering, often get an X server where no window
// manager ever ran (xvfb-run's default). Vintaro's windows must not end such a host: loading
// it, restoring a chain, opening the editor and playing must all work there.
#include "plugin/sandbox/ProcessIdentity.h"
#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "support/PeerProcess.h"
#include "support/ProcessorHarness.h"
#include "support/TestSystem.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
namespace
{
/** An Xvfb of the test's own, with no window manager ever; it ends with its last client, or is
    killed with the test. */
/** Ended with the test, not when its last client leaves: a program of another run given no
    display talks to ":0", which this server may be, and its leaving would end it under the test. */
class BareXServer
{
public:
    BareXServer()
        : server ({ "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24" })
    {
        const auto number = server.readLine(); // written once it takes connections
        if (number.isNotEmpty() && number.containsOnly ("0123456789"))
            name = ":" + number;
    }

    juce::String name;

private:
    PeerProcess server;
};

/** A chain with the gain fixture at 0.8 (×1.6), as the host's state of Vintaro, in a file. */
juce::File writeGainChainState (const juce::File& folder)
{
    juce::MemoryBlock state;
    {
        VintaroAudioProcessor maker;
        if (! maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")))
            return {};
        setPluginParameter (*maker.getSlotInstance (0), 0, 0.8f);
        maker.getStateInformation (state);
    }
    const auto file = folder.getChildFile ("bare-host-state.bin");
    const auto wrapped = TestPlugins::wrapForHost (state);
    return file.replaceWithData (wrapped.getData(), wrapped.getSize()) ? file : juce::File();
}

/** Whether a window of that title is on the given X server (by the system's window lister). */
bool hasWindowTitled (const juce::String& display, const juce::String& title)
{
    juce::ChildProcess lister;
    if (! lister.start (juce::StringArray { "xwininfo", "-display", display, "-root", "-tree" }))
        return false;
    return lister.readAllProcessOutput().contains ("\"" + title + "\"");
}

/** The value after "key " in the peer's output; empty when it never said it. */
juce::String said (const juce::StringArray& lines, const juce::String& key)
{
    for (const auto& line : lines)
        if (line.startsWith (key + " "))
            return line.fromFirstOccurrenceOf (" ", false, false);
    return {};
}
} // namespace

TEST (BareDisplayHost, LoadingRestoringTheEditorAndPlayingLeaveTheHostAlive)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-bare-host", {});
    ASSERT_TRUE (folder.createDirectory());
    const juce::ScopeGuard removeFolder { [&] { folder.deleteRecursively(); } };
    const auto stateFile = writeGainChainState (folder);
    ASSERT_TRUE (stateFile.existsAsFile());

    struct Case
    {
        const char* what;
        bool recorderHere; // else another process of the session shows the floating window
        const char* screenshot;
    };
    for (const auto& c : { Case { "Vintaro shows the floating window", true, "bare-display-host.png" },
                           Case { "the editor is Vintaro's first window", false, "bare-display-host-editor-only.png" } })
    {
        SCOPED_TRACE (c.what);
        BareXServer server;
        ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";
        // A session of its own: the floating window belongs to whichever process holds the
        // session's recorder, and this test process may hold its own session's.
        const auto scope = "VINTARO_SESSION_SCOPE=bare" + juce::String (TestSystem::processId()) + (c.recorderHere ? "a" : "b");
        std::unique_ptr<PeerProcess> recorderOwner;
        if (! c.recorderHere)
        {
            recorderOwner = std::make_unique<PeerProcess> (juce::StringArray { "env", scope, VINTARO_OWNER_PEER, "120000" });
            ASSERT_EQ (recorderOwner->readLine(), "held 1");
        }

        const auto shot = juce::File (VINTARO_SCREENSHOT_DIR).getChildFile (c.screenshot);
        shot.getParentDirectory().createDirectory();
        PeerProcess host ({ "env", "DISPLAY=" + server.name, scope, VINTARO_BARE_DISPLAY_HOST, stateFile.getFullPathName(),
                            shot.getFullPathName(), c.recorderHere ? "--floating" : "--no-floating" },
                          juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
        ASSERT_TRUE (host.isStarted());
        const auto output = host.readToEnd();
        ASSERT_TRUE (host.finish (60000));
        const auto lines = juce::StringArray::fromLines (output);

        // Xlib's default handler ends the process with 1 and says which request failed.
        EXPECT_EQ (host.exitCode(), 0u) << output;
        if (host.exitCode() != 0)
            continue;
        EXPECT_TRUE (lines.contains ("loaded")) << output;
        EXPECT_EQ (said (lines, "windows").getIntValue() > 0, c.recorderHere) << output;
        const auto editor = juce::StringArray::fromTokens (said (lines, "editor"), " ", "");
        ASSERT_EQ (editor.size(), 4) << output;
        EXPECT_GT (editor[0].getIntValue(), 0);
        EXPECT_GT (editor[1].getIntValue(), 0);
        EXPECT_GT (editor[3].getIntValue(), 0) << "no window of Vintaro's editor inside the host's";
        EXPECT_NEAR (said (lines, "played").getFloatValue(), 0.4f, 1.0e-4f) << output;
        EXPECT_TRUE (lines.contains ("closed")) << output;
    }
}
TEST (BareDisplayHost, ASandboxedPluginsWindowOpensThereAndItsSandboxLives)
{
    // The sandbox makes the window around the plug-in's editor itself; a plug-in whose editor
    // draws nothing leaves that window the first of the sandbox's on the server.
    BareXServer server;
    ASSERT_TRUE (server.name.isNotEmpty()) << "Xvfb did not start";
    const auto ownDisplay = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    TestSystem::setVariable ("DISPLAY", server.name); // the environment the sandbox starts with
    PluginLoader::Settings settings;
    const auto plugin = TestPlugins::describe ("VintaroTestWithView");
    auto created = SandboxedPluginInstance::create (TestPlugins::bundledWorker(), plugin, settings);
    TestSystem::setVariable ("DISPLAY", ownDisplay);
    ASSERT_NE (created.instance, nullptr) << created.error;
    auto& sandbox = *created.instance;
    const int pid = sandbox.getSandboxProcessId();

    sandbox.showSandboxEditor (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return hasWindowTitled (server.name, plugin.name); }, 10000));
    EXPECT_FALSE (sandbox.isCrashed());
    EXPECT_TRUE (ProcessIdentity::isRunning (pid));
    sandbox.showSandboxEditor (false);
}
#endif
