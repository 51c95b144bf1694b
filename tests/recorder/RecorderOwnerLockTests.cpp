// The session-wide recorder ownership, between this test process and real peer processes.
#include "plugin/recorder/RecorderOwnerLock.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
/** Starts the peer program and reads whether it got the lock. */
struct OwnerPeer
{
    // The peer's answer is read right here, so once the object exists its attempt on the lock has
    // been made and a test can act on the result.
    explicit OwnerPeer (int lifetimeMs, bool releases = true)
        : process (releases ? juce::StringArray { VINTARO_OWNER_PEER, juce::String (lifetimeMs) }
                            : juce::StringArray { VINTARO_OWNER_PEER, juce::String (lifetimeMs), "--no-release" })
    {
        // A peer that did not start leaves firstLine empty, which equals neither "held 1" nor
        // "held 0", so the comparison in the test fails.
        if (process.isStarted())
            firstLine = process.readLine();
    }

    bool finish() { return process.finish(); }

    PeerProcess process;
    juce::String firstLine;
};
} // namespace

TEST (RecorderOwnerLock, OneProcessOfTheSessionHoldsItUntilItLetsGoOrEnds)
{
    RecorderOwnerLock ours;
    // Opening does not take the lock: ours is open here, yet the peer below still reports "held
    // 1".
    ASSERT_TRUE (ours.open());

    {
        // The lifetime has to outlast the two checks on ours; a peer that ended sooner would free
        // the lock and let tryAcquire() succeed.
        OwnerPeer holder (1500);
        ASSERT_EQ (holder.firstLine, "held 1");
        EXPECT_FALSE (ours.tryAcquire());
        EXPECT_FALSE (ours.isHeld());
        ASSERT_TRUE (holder.finish());
    }
    EXPECT_TRUE (ours.tryAcquire());
    EXPECT_TRUE (ours.tryAcquire()); // asking again changes nothing
    {
        OwnerPeer latecomer (0);
        EXPECT_EQ (latecomer.firstLine, "held 0");
        latecomer.finish();
    }

    // One release() undoes both tryAcquire() calls above. If they were counted, the lock would
    // still be held and the next peer would report "held 0".
    ours.release();
    EXPECT_FALSE (ours.isHeld());
    OwnerPeer next (0);
    EXPECT_EQ (next.firstLine, "held 1");
    next.finish();
}

TEST (RecorderOwnerLock, AHolderThatDiesWithoutLettingGoPassesItOn)
{
    OwnerPeer crashed (300, false);
    ASSERT_EQ (crashed.firstLine, "held 1");
    // The lock comes free through the end of the process, so that end has to be confirmed before
    // ours tries.
    ASSERT_TRUE (crashed.finish());

    {
        RecorderOwnerLock ours;
        ASSERT_TRUE (ours.open());
        EXPECT_TRUE (ours.tryAcquire());
    }
    // Released exactly once on destruction: the next process gets it.
    OwnerPeer next (0);
    EXPECT_EQ (next.firstLine, "held 1");
    next.finish();
}

#if JUCE_LINUX
TEST (RecorderOwnerLock, TheLockFileIsThisUsersAloneAndAForeignOneIsRefused)
{
    RecorderOwnerLock ours;
    ASSERT_TRUE (ours.open());
    const juce::File file (RecorderOwnerLock::platformName());
    struct stat info {};
    ASSERT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (info.st_uid, geteuid());

    // A file that others may open (as another user could have left it) is not used.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0666), 0);
    RecorderOwnerLock second;
    EXPECT_FALSE (second.open());
    EXPECT_FALSE (second.tryAcquire());
    // The file still has mode 0666, so left behind it would make later open() calls fail as
    // second's just did.
    file.deleteFile();
}

TEST (RecorderOwnerLock, ItsFolderIsThisUsersAloneNeverANameAnotherUserCouldHaveMadeFirst)
{
    // A shared temporary folder of the test's own, writable by all as the real one is.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-lock-root", "");
    ASSERT_TRUE (root.createDirectory());
    ASSERT_EQ (chmod (root.getFullPathName().toRawUTF8(), 01777), 0);
    // Not created here: in the first fallback case chooseFolder has to make home/.cache/Vintaro
    // together with its parents.
    const auto cache = root.getChildFile ("home/.cache");
    const auto perUser = root.getChildFile ("Vintaro-" + juce::String ((juce::int64) geteuid()));
    const auto fallback = cache.getChildFile ("Vintaro");
    const auto elsewhere = root.getChildFile ("elsewhere");
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toStdString(); };
    // The umask narrows the mode given to mkdir (0777 becomes 0755 under 022), so chmod sets the
    // exact one. mkdir also fails on a path that exists, so a leftover of the previous case makes
    // prepare fail.
    const auto makeFolder = [&] (const juce::File& f, mode_t mode) {
        return mkdir (path (f).c_str(), 0700) == 0 && chmod (path (f).c_str(), mode) == 0;
    };

    struct Case
    {
        const char* what;
        std::function<bool()> prepare;
        // An empty File means that no folder is acceptable, not even the fallback.
        juce::File expected;
    };
    std::vector<Case> cases = {
        { "nothing there yet", [] { return true; }, perUser },
        { "made before by this user", [&] { return makeFolder (perUser, 0700); }, perUser },
        { "open to others", [&] { return makeFolder (perUser, 0777); }, fallback },
        { "readable by the group", [&] { return makeFolder (perUser, 0750); }, fallback },
        { "a link to a folder of this user's",
          [&] { return makeFolder (elsewhere, 0700) && symlink (path (elsewhere).c_str(), path (perUser).c_str()) == 0; }, fallback },
        { "a file", [&] { return perUser.replaceWithText ("taken"); }, fallback },
        { "open to others, and so is the cache's folder",
          [&] { return makeFolder (perUser, 0777) && cache.createDirectory() && makeFolder (fallback, 0777); }, juce::File() },
    };
    // Only the superuser can stand in for another local user here.
    if (geteuid() == 0)
        cases.push_back ({ "another user's", [&] { return makeFolder (perUser, 0700) && chown (path (perUser).c_str(), 65534, 65534) == 0; }, fallback });

    const auto clear = [&] {
        for (const auto& f : { perUser, fallback, elsewhere })
        {
            // Removes the link itself and leaves its target alone. On a real folder unlink fails,
            // and deleteRecursively does the work.
            unlink (path (f).c_str()); // a link or a file
            f.deleteRecursively();
        }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clear();
        ASSERT_TRUE (c.prepare());
        const auto choice = RecorderOwnerLock::chooseFolder ({}, root, cache);
        EXPECT_EQ (choice.folder, c.expected);
        EXPECT_EQ (choice.fallbackNote.isNotEmpty(), c.expected != perUser);
        if (c.expected != juce::File())
        {
            struct stat info {};
            // lstat does not follow links, so a symbolic link in place of the folder would fail
            // the S_ISDIR check.
            ASSERT_EQ (lstat (path (c.expected).c_str(), &info), 0);
            EXPECT_TRUE (S_ISDIR (info.st_mode));
            EXPECT_EQ (info.st_mode & 0777, 0700u);
            EXPECT_EQ (info.st_uid, geteuid());
        }
    }

    // The session's runtime folder comes first, when it is this user's alone.
    clear();
    const auto runtime = root.getChildFile ("runtime");
    ASSERT_TRUE (makeFolder (runtime, 0700));
    EXPECT_EQ (RecorderOwnerLock::chooseFolder (runtime.getFullPathName(), root, cache).folder, runtime);
    // Read access for group and others is enough to disqualify the runtime folder, and the choice
    // moves on to the per-user one.
    ASSERT_EQ (chmod (path (runtime).c_str(), 0755), 0);
    EXPECT_EQ (RecorderOwnerLock::chooseFolder (runtime.getFullPathName(), root, cache).folder, perUser);
    EXPECT_EQ (RecorderOwnerLock::chooseFolder ("relative/runtime", root, cache).folder, perUser);

    clear();
    root.deleteRecursively();
}
#else
TEST (RecorderOwnerLock, IsANamedMutexOfTheLogonSession)
{
    EXPECT_TRUE (RecorderOwnerLock::platformName().startsWith ("Local\\Vintaro_RecorderOwner_v1"));
}
#endif
