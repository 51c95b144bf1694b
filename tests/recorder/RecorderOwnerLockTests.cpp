// The session-wide recorder ownership, between this test process and real peer processes.
#include "plugin/recorder/RecorderOwnerLock.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/stat.h>
#endif

namespace
{
/** Starts the peer program and reads whether it got the lock. */
struct OwnerPeer
{
    explicit OwnerPeer (int lifetimeMs, bool releases = true)
        : process (releases ? juce::StringArray { VINTARO_OWNER_PEER, juce::String (lifetimeMs) }
                            : juce::StringArray { VINTARO_OWNER_PEER, juce::String (lifetimeMs), "--no-release" })
    {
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
    ASSERT_TRUE (ours.open());

    {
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
    file.deleteFile();
}
#else
TEST (RecorderOwnerLock, IsANamedMutexOfTheLogonSession)
{
    EXPECT_TRUE (RecorderOwnerLock::platformName().startsWith ("Local\\Vintaro_RecorderOwner_v1"));
}
#endif
