// The scanner worker program, its protocol and the coordinator, with real worker processes.
#include "plugin/discovery/OwnModule.h"
#include "plugin/discovery/PrivatePipeFolder.h"
#include "plugin/discovery/VintaroCustomScanner.h"
#include "support/TestPlugins.h"
#include "support/TestSystem.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <aclapi.h>
 #include <sddl.h>
#else
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
struct Outcome
{
    juce::String path, status;
    juce::uint32 elapsedMs = 0;
    int count = 0;
};

/** A custom scanner wired to record what it reports, with switches for stop and skip. */
struct RecordingScanner
{
    RecordingScanner()
        : scanner ([this] { return stop.load(); },
                   [this] { if (firstSkipPollMs == 0)
                                firstSkipPollMs = juce::jmax (1u, juce::Time::getMillisecondCounter() - fileStartMs);
                            return skipAfterMs >= 0 && juce::Time::getMillisecondCounter() - fileStartMs > (juce::uint32) skipAfterMs
                                   && ! skipConsumed.exchange (true); },
                   [this] (const juce::String& path) { return blacklistFragment.isNotEmpty() && path.containsIgnoreCase (blacklistFragment); },
                   [this] (const juce::String& path) { started.add (path); fileStartMs = juce::Time::getMillisecondCounter(); skipConsumed = false; firstSkipPollMs = 0; },
                   [this] (const juce::String& path, const juce::String& status, juce::uint32 ms, int count) {
                       outcomes.push_back ({ path, status, ms, count });
                   })
    {
        scanner.workerFile = TestPlugins::bundledWorker();
    }

    /** Scans one fixture bundle as the framework's directory scanner would. */
    bool scan (const juce::String& bundleName, juce::OwnedArray<juce::PluginDescription>& found)
    {
        return scanner.findPluginTypesFor (format, found, TestPlugins::pluginFile (bundleName).getFullPathName());
    }

    const Outcome& last() const { return outcomes.back(); }

    juce::VST3PluginFormat format;
    std::atomic<bool> stop { false };
    int skipAfterMs = -1;
    std::atomic<bool> skipConsumed { false };
    juce::uint32 fileStartMs = 0;
    /** When the scanner first asked about a skip in this file, counted from its start: it asks
        once its worker runs, and starting one can take a second on a loaded machine. */
    juce::uint32 firstSkipPollMs = 0;
    juce::String blacklistFragment;
    juce::StringArray started;
    std::vector<Outcome> outcomes;
    VintaroCustomScanner scanner;
};

/** Worker processes started by this test program that are still running. */
int runningWorkers()
{
    return TestSystem::runningChildren ("VintaroScanner");
}

juce::PluginDescription* findByName (juce::OwnedArray<juce::PluginDescription>& list, const juce::String& name)
{
    for (auto* d : list)
        if (d->name == name)
            return d;
    return nullptr;
}
} // namespace

TEST (ScannerWorker, IsInstalledInTheBundleBesideThePluginBinary)
{
    EXPECT_TRUE (TestPlugins::bundledWorker().existsAsFile());
#if JUCE_WINDOWS
    EXPECT_EQ (TestPlugins::bundledWorker().getFileName(), "VintaroScanner.exe");
    EXPECT_TRUE (TestPlugins::bundledWorker().getSiblingFile ("Vintaro 1.2.vst3").existsAsFile());
#else
    EXPECT_TRUE (TestPlugins::bundledWorker().hasFileExtension (""));
    EXPECT_TRUE (TestPlugins::bundledWorker().getSiblingFile ("Vintaro 1.2.so").existsAsFile());
#endif
}

TEST (ScannerWorker, ReadsEveryClassOfAModuleWithTheFrameworksIds)
{
    RecordingScanner recorder;
    juce::OwnedArray<juce::PluginDescription> found;
    ASSERT_TRUE (recorder.scan ("VintaroTestShell", found));
    EXPECT_EQ (recorder.last().status, "OK");
    EXPECT_EQ (recorder.last().count, 3);

    // Class order, the case-twin and the zero-id class left out; the first class vendor
    // stands in for the empty factory vendor for every later class.
    ASSERT_EQ (found.size(), 3);
    const char* names[] = { "Shell Alpha", "Shell Beta", "Shell Gamma" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (found[i]->name, names[i]);
        EXPECT_EQ (found[i]->manufacturerName, "Shell Vendor");
        EXPECT_EQ (found[i]->fileOrIdentifier, TestPlugins::pluginFile ("VintaroTestShell").getFullPathName());
        EXPECT_EQ (found[i]->numInputChannels, 0);
        EXPECT_EQ (found[i]->category, "Fx");
        EXPECT_EQ (found[i]->version, "1.0.0");
    }

    // The framework's own hosting computes the same ids for the same classes.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> framework;
    format.findAllTypesForFile (framework, TestPlugins::pluginFile ("VintaroTestShell").getFullPathName());
    for (auto* d : found)
    {
        auto* same = findByName (framework, d->name);
        ASSERT_NE (same, nullptr) << d->name;
        EXPECT_EQ (d->uniqueId, same->uniqueId) << d->name;
        EXPECT_EQ (d->deprecatedUid, same->deprecatedUid) << d->name;
    }
}

TEST (ScannerWorker, OneWorkerServesConsecutiveFilesUntilOneFails)
{
    RecordingScanner recorder;
    juce::OwnedArray<juce::PluginDescription> found;

    ASSERT_TRUE (recorder.scan ("VintaroTestGain", found));
    ASSERT_TRUE (recorder.scan ("VintaroTestMono", found));
    EXPECT_EQ (recorder.last().status, "OK");
    EXPECT_EQ (found.size(), 2);

    // A crash is a lost connection, the file fails, and the next file gets a new worker.
    juce::OwnedArray<juce::PluginDescription> crashed;
    EXPECT_FALSE (recorder.scan ("VintaroTestCrash", crashed));
    EXPECT_EQ (recorder.last().status, "CONNECTION_LOST");
    EXPECT_EQ (recorder.last().count, 0);

    juce::OwnedArray<juce::PluginDescription> after;
    EXPECT_TRUE (recorder.scan ("VintaroTestLatency", after));
    EXPECT_EQ (recorder.last().status, "OK");
    ASSERT_EQ (after.size(), 1);
    EXPECT_EQ (after[0]->name, "Vintaro Test Latency");
}

TEST (ScannerWorker, HangsEndInTimeoutSkipOrAbort)
{
    RecordingScanner recorder;
    recorder.scanner.perFileTimeoutMs = 1500;
    juce::OwnedArray<juce::PluginDescription> found;

    EXPECT_FALSE (recorder.scan ("VintaroTestHang", found));
    EXPECT_EQ (recorder.last().status, "TIMEOUT");
    EXPECT_GE (recorder.last().elapsedMs, 1500u);

    recorder.scanner.perFileTimeoutMs = 600000;
    recorder.skipAfterMs = 400;
    EXPECT_TRUE (recorder.scan ("VintaroTestHang", found));
    EXPECT_EQ (recorder.last().status, "SKIPPED");
    EXPECT_LT (recorder.last().elapsedMs, juce::jmax (400u, recorder.firstSkipPollMs) + 200u);
    recorder.skipAfterMs = -1;

    std::thread stopper ([&] { juce::Thread::sleep (300); recorder.stop = true; });
    EXPECT_TRUE (recorder.scan ("VintaroTestHang", found));
    stopper.join();
    EXPECT_EQ (recorder.last().status, "ABORTED");
    recorder.stop = false;

    // Dropping a worker that still owes a reply ends it: no hung process is left behind.
    recorder.scanner.scanFinished();
    for (int i = 0; i < 40 && runningWorkers() > 0; ++i)
        juce::Thread::sleep (50);
    EXPECT_EQ (runningWorkers(), 0);

    EXPECT_TRUE (recorder.scan ("VintaroTestGain", found));
    EXPECT_EQ (recorder.last().status, "OK");
    EXPECT_EQ (found.size(), 1);
}

TEST (ScannerWorker, BlacklistedFilesAreNotHandedToAWorker)
{
    RecordingScanner recorder;
    recorder.blacklistFragment = "testCRASH";
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (recorder.scan ("VintaroTestCrash", found));
    EXPECT_EQ (recorder.last().status, "SKIP(blacklisted)");
    EXPECT_EQ (recorder.last().elapsedMs, 0u);
    EXPECT_EQ (recorder.last().count, 0);
    EXPECT_TRUE (recorder.started.isEmpty());
}

TEST (ScannerWorker, AMissingWorkerFailsEveryFileAndTheHostCarriesOn)
{
    RecordingScanner recorder;
    recorder.scanner.workerFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-worker");
    for (auto* bundle : { "VintaroTestGain", "VintaroTestShell" })
    {
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_FALSE (recorder.scan (bundle, found));
        EXPECT_EQ (recorder.last().status, "WORKER_UNAVAILABLE");
        EXPECT_TRUE (found.isEmpty());
    }
}

#if JUCE_WINDOWS
// A program whose file another process holds without sharing cannot be started: a virus
// scanner does this to a new program for a moment. (On Linux a start fails only when the
// system cannot fork, which a test cannot bring about.)
TEST (ScannerWorker, AWorkerStartTheSystemRefusesForAMomentIsTriedAgain)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("held-worker", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto worker = folder.getChildFile ("VintaroScanner.exe");
    ASSERT_TRUE (TestPlugins::bundledWorker().copyFileTo (worker));
    const auto hold = [&worker] { return CreateFileW (worker.getFullPathName().toWideCharPointer(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr); };

    struct Case { const char* what; int holdMs; const char* status; int found; };
    const Case cases[] = {
        { "held for a moment", 50, "OK", 1 },
        { "held throughout", -1, "WORKER_UNAVAILABLE", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HANDLE held = hold();
        ASSERT_NE (held, INVALID_HANDLE_VALUE);
        std::thread releaser ([held, &c] { if (c.holdMs >= 0) { Sleep ((DWORD) c.holdMs); CloseHandle (held); } });
        RecordingScanner recorder;
        recorder.scanner.workerFile = worker;
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_EQ (recorder.scan ("VintaroTestGain", found), c.found > 0);
        releaser.join();
        if (c.holdMs < 0)
            CloseHandle (held);
        EXPECT_EQ (recorder.last().status, c.status);
        EXPECT_EQ (found.size(), c.found);
        recorder.scanner.scanFinished();
    }
    for (int i = 0; i < 40 && runningWorkers() > 0; ++i)
        juce::Thread::sleep (50);
    EXPECT_TRUE (folder.deleteRecursively());
}
#endif

TEST (ScannerWorker, FilesWithoutPluginsGetAnEmptyList)
{
    RecordingScanner recorder;
    for (auto* bundle : { "VintaroTestNoSuffix", "NotThere" })
    {
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_TRUE (recorder.scan (bundle, found)) << bundle;
        EXPECT_EQ (recorder.last().status, "OK");
        EXPECT_EQ (recorder.last().count, 0);
    }
}

TEST (ScannerWorker, RepliesThatLieOrExceedTheCapYieldNoDescriptions)
{
    struct Case { const char* mode; const char* status; int found; };
    // "told" shows that the description "padded" carries would be taken without its padding;
    // a reply over the cap is not read at all, and the worker that sent it counts as lost.
    for (const auto& c : { Case { "notxml", "OK", 0 }, Case { "huge", "CONNECTION_LOST", 0 }, Case { "nonsense", "OK", 0 },
                           Case { "told", "OK", 1 }, Case { "padded", "CONNECTION_LOST", 0 } })
    {
        TestSystem::setVariable ("VINTARO_LIAR_MODE", c.mode);
        RecordingScanner recorder;
        recorder.scanner.workerFile = juce::File (VINTARO_LYING_WORKER);
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_EQ (recorder.scan ("VintaroTestGain", found), juce::String (c.status) == "OK") << c.mode;
        EXPECT_EQ (recorder.last().status, c.status) << c.mode;
        EXPECT_EQ (found.size(), c.found) << c.mode;
    }
    TestSystem::unsetVariable ("VINTARO_LIAR_MODE");
}

TEST (ScannerWorker, AFrameOverTheCapOrUnderAnotherMagicFailsTheFileAtOnce)
{
    // "bigframe" sends only a header claiming one byte more than a reply may hold, then a few
    // bytes; "badmagic" a frame under another magic number. Neither is waited out: not for
    // the rest of the frame, nor until the worker's silence or the file's timeout ends it.
    RecordingScanner recorder;
    for (const auto* mode : { "bigframe", "badmagic" })
    {
        TestSystem::setVariable ("VINTARO_LIAR_MODE", mode);
        recorder.scanner.workerFile = juce::File (VINTARO_LYING_WORKER);
        juce::OwnedArray<juce::PluginDescription> found;
        EXPECT_FALSE (recorder.scan ("VintaroTestGain", found)) << mode;
        EXPECT_EQ (recorder.last().status, "CONNECTION_LOST") << mode;
        EXPECT_TRUE (found.isEmpty()) << mode;
        EXPECT_LT (recorder.last().elapsedMs, 2000u) << mode;
    }
    TestSystem::unsetVariable ("VINTARO_LIAR_MODE");

    // The lying worker is ended with its file; the next file gets an honest one.
    for (int i = 0; i < 40 && TestSystem::runningChildren ("vintaro_lying_worker") > 0; ++i)
        juce::Thread::sleep (50);
    EXPECT_EQ (TestSystem::runningChildren ("vintaro_lying_worker"), 0);
    recorder.scanner.workerFile = TestPlugins::bundledWorker();
    juce::OwnedArray<juce::PluginDescription> found;
    EXPECT_TRUE (recorder.scan ("VintaroTestGain", found));
    EXPECT_EQ (recorder.last().status, "OK");
    EXPECT_EQ (found.size(), 1);
}

TEST (ScannerWorker, WithoutItsCommandLineTheWorkerQuitsAtOnce)
{
    juce::ChildProcess worker;
    ASSERT_TRUE (worker.start (juce::StringArray { TestPlugins::bundledWorker().getFullPathName() }, 0));
    EXPECT_TRUE (worker.waitForProcessToFinish (5000));
}

TEST (ScannerWorker, AnEmptyRequestGetsNoReplyAndTheNextOneDoes)
{
    ScannerSuperprocess superprocess;
    ASSERT_TRUE (superprocess.launchWorkerProcess (TestPlugins::bundledWorker()));
    ASSERT_TRUE (superprocess.sendMessageToWorker (juce::MemoryBlock()));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (superprocess.getResponse().first, ScannerSuperprocess::ResponseState::timeout);

    juce::MemoryOutputStream request;
    request.writeString ("VST3");
    request.writeString (TestPlugins::pluginFile ("VintaroTestGain").getFullPathName());
    ASSERT_TRUE (superprocess.sendMessageToWorker (request.getMemoryBlock()));
    for (int i = 0; i < 100; ++i)
    {
        auto [state, reply] = superprocess.getResponse();
        if (state == ScannerSuperprocess::ResponseState::timeout)
            continue;
        EXPECT_EQ (state, ScannerSuperprocess::ResponseState::gotResult);
        ASSERT_NE (reply, nullptr);
        EXPECT_EQ (reply->getTagName(), "LIST");
        EXPECT_EQ (reply->getNumChildElements(), 1);
        return;
    }
    FAIL() << "no reply";
}

#if JUCE_WINDOWS
TEST (ScannerWorker, PipesAreOpenToThisUserAlone)
{
    PrivatePipeFolder pipes;
    ASSERT_TRUE (pipes.isValid());
    const auto name = pipes.makePipeName();
    ASSERT_TRUE (name.isNotEmpty());
    EXPECT_FALSE (name.containsChar (' '));

    // The instance the framework adds later, made the way it makes it, has the same guard.
    const auto path = "\\\\.\\pipe\\" + name;
    HANDLE later = CreateNamedPipeW (path.toWideCharPointer(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, 0,
                                     PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE (later, INVALID_HANDLE_VALUE);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    ASSERT_EQ (GetSecurityInfo (later, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor), (DWORD) ERROR_SUCCESS);
    LPWSTR text = nullptr;
    ASSERT_TRUE (ConvertSecurityDescriptorToStringSecurityDescriptorW (descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    const juce::String sddl (text);
    LocalFree (text);
    LocalFree (descriptor);
    CloseHandle (later);
    EXPECT_TRUE (sddl.startsWith ("D:P(A;;")) << sddl;
    EXPECT_EQ (sddl.indexOf ("(A;"), sddl.lastIndexOf ("(A;")) << sddl; // one allowing entry
    EXPECT_FALSE (sddl.contains (";WD)")) << sddl; // not Everyone

    // A name is never handed out twice.
    EXPECT_NE (pipes.makePipeName(), name);
}
#else
TEST (ScannerWorker, PipesLiveInAFolderOnlyThisUserCanEnter)
{
    PrivatePipeFolder folder;
    ASSERT_TRUE (folder.isValid());
    const juce::File pipe (folder.makePipeName());
    struct stat info {};
    ASSERT_EQ (stat (pipe.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, geteuid());
    EXPECT_FALSE (pipe.getFullPathName().containsChar (' '));
}
#endif

TEST (OwnModule, FindsTheBundleThreeLevelsAboveItsBinary)
{
    EXPECT_EQ (OwnModule::getOwnBinary(), juce::File::getSpecialLocation (juce::File::currentExecutableFile));

    const auto bundle = TestPlugins::vintaroBundle();
    const auto binaries = bundle.getChildFile ("Contents").getChildFile (TestPlugins::archFolder);
#if JUCE_WINDOWS
    EXPECT_EQ (OwnModule::bundleForBinary (binaries.getChildFile ("Vintaro 1.2.vst3")), bundle);
#else
    EXPECT_EQ (OwnModule::bundleForBinary (binaries.getChildFile ("Vintaro 1.2.so")), bundle);
#endif
    EXPECT_EQ (OwnModule::bundleForBinary (bundle.getParentDirectory().getChildFile ("plugins/Contents/x86_64-linux/Thing.so")), juce::File());
    EXPECT_EQ (OwnModule::bundleForBinary (juce::File()), juce::File());

    // Outside a bundle (this test program) only the name test applies.
    EXPECT_TRUE (OwnModule::isOwnPluginFile (juce::File ("/somewhere/VINTARO 1.2.vst3")));
    EXPECT_FALSE (OwnModule::isOwnPluginFile (TestPlugins::bundle ("VintaroTestGain")));
}
