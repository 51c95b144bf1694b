// A recording's file: its name, its format, a header kept current while it is written, and a
// write that fails halfway.
#include "plugin/recorder/RecordingFile.h"
#include "support/WavAnalysis.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <csignal>
 #include <sys/resource.h>
#endif

namespace
{
// The constructor just picks an unused path; creating the folder is left to RecordingFile::open().
// Tests declare it first, so it is destroyed last, after the recordings inside it.
struct Folder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-rec", "");
    ~Folder() { dir.deleteRecursively(); }
};

/** Writes frames of a constant value in 512-frame blocks; false when a write failed. */
bool writeFrames (RecordingFile& file, int frames, float value)
{
    std::vector<float> block (RecordingFile::framesPerBlock, value);
    // Rounds up to whole blocks: 4800 frames become 10 blocks, or 5120 frames, and the counts
    // expected by the tests include that.
    for (int done = 0; done < frames; done += RecordingFile::framesPerBlock)
        if (! file.write (block.data(), block.data(), RecordingFile::framesPerBlock))
            return false;
    return true;
}

// juce::Time counts months from 0, so 11 is December and the names below contain 1214. The last
// argument selects local time.
const juce::Time noon (2026, 11, 14, 12, 30, 5, 0, true);
} // namespace

TEST (RecordingFile, RecordingsInTheSameSecondGetFilesOfTheirOwnAndNothingIsOverwritten)
{
    Folder folder;
    RecordingFile first, second, third;
    ASSERT_TRUE (first.open (folder.dir, noon));
    EXPECT_EQ (first.getFile().getFileName(), "rec_20261214_123005.wav");
    ASSERT_TRUE (writeFrames (first, 4800, 0.5f));
    first.close();
    const auto firstBytes = first.getFile().getSize();

    ASSERT_TRUE (second.open (folder.dir, noon));
    // second is open and still empty at this point, so its file alone must be enough to push third
    // on to the suffix _3.
    ASSERT_TRUE (third.open (folder.dir, noon));
    EXPECT_EQ (second.getFile().getFileName(), "rec_20261214_123005_2.wav");
    EXPECT_EQ (third.getFile().getFileName(), "rec_20261214_123005_3.wav");
    writeFrames (second, 512, -0.25f);
    second.close();
    third.close();

    EXPECT_EQ (first.getFile().getSize(), firstBytes);
    const auto a = WavContents::read (first.getFile());
    ASSERT_TRUE (a.readable);
    EXPECT_EQ (a.samples.getNumSamples(), 10 * 512);
    EXPECT_NEAR (a.samples.getSample (1, 100), 0.5f, 1e-5f);
    const auto b = WavContents::read (second.getFile());
    EXPECT_EQ (b.samples.getNumSamples(), 512);
    EXPECT_NEAR (b.samples.getSample (0, 10), -0.25f, 1e-5f);
}

TEST (RecordingFile, IsStereo48kHz24BitAndItsHeaderFollowsTheWritingEverySecond)
{
    Folder folder;
    RecordingFile file;
    ASSERT_TRUE (file.open (folder.dir, noon));
    // 48512 frames round up to 95 blocks. The 94th ends at frame 48128, past the first full
    // second, so one more block follows the point where the header is due.
    ASSERT_TRUE (writeFrames (file, 48000 + 512, 0.25f));

    // Still open, as after a host that died: the header already counts the first second.
    const auto whileOpen = WavContents::read (file.getFile());
    ASSERT_TRUE (whileOpen.readable);
    EXPECT_EQ (whileOpen.sampleRate, 48000.0);
    EXPECT_EQ (whileOpen.numChannels, 2);
    EXPECT_EQ (whileOpen.bitsPerSample, 24);
    // A lower bound, because frames written since the last header update need not be counted
    // before close().
    EXPECT_GE (whileOpen.samples.getNumSamples(), 48000);

    file.close();
    EXPECT_EQ (WavContents::read (file.getFile()).samples.getNumSamples(), 48128 + 512);
}

TEST (RecordingFile, AFolderThatCannotBeWrittenOpensNothing)
{
    Folder folder;
    // A file where the folder should be.
    folder.dir.replaceWithText ("in the way");
    RecordingFile file;
    EXPECT_FALSE (file.open (folder.dir.getChildFile ("sub"), noon));
    EXPECT_FALSE (file.isOpen());
    // The null pointers show that a file that is not open refuses before touching any samples.
    EXPECT_FALSE (file.write (nullptr, nullptr, 512));
    folder.dir.deleteFile();
}

TEST (RecordingFile, AHalfWrittenFileIsCutToWholeFramesWithLengthsThatFit)
{
    Folder folder;
    RecordingFile file;
    ASSERT_TRUE (file.open (folder.dir, noon));
    writeFrames (file, 2048, 0.5f);
    file.close();
    const auto wav = file.getFile();
    // Half a frame more and a header that claims far more than is there.
    {
        // juce::FileOutputStream appends to an existing file, so the three bytes land behind the
        // last frame; a stereo 24-bit frame takes six. Offset 4 holds the RIFF length.
        juce::FileOutputStream out (wav);
        out.write ("\x01\x02\x03", 3);
        out.setPosition (4);
        out.writeInt (0x7fffff00);
    }
    ASSERT_TRUE (RecordingFile::repairLengths (wav));
    const auto back = WavContents::read (wav);
    ASSERT_TRUE (back.readable);
    EXPECT_EQ (back.samples.getNumSamples(), 2048);
    // The RIFF length leaves out the first 8 bytes, and chunks are padded to an even size.
    EXPECT_EQ ((wav.getSize() - 8) % 2, 0);

    const auto notWav = folder.dir.getChildFile ("notes.txt");
    notWav.replaceWithText ("RIFF? no");
    EXPECT_FALSE (RecordingFile::repairLengths (notWav));
    EXPECT_EQ (notWav.loadFileAsString(), "RIFF? no");
}

#if JUCE_LINUX
// A file-size limit for this process stands in for a full disk: writes past it fail as they
// would on a full volume.
TEST (RecordingFile, AFullDiskLeavesAValidFileOfEveryFrameThatReachedIt)
{
    Folder folder;
    RecordingFile file;
    ASSERT_TRUE (file.open (folder.dir, noon));

    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error instead.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    // Copying the old limits keeps the hard one, so the soft one can be raised again without
    // privileges.
    rlimit limit = old;
    // The 94 blocks need 288768 bytes, so writing must fail. At 6 bytes a frame the limit admits
    // at most 33333 frames, hence the bound of 30000 below.
    limit.rlim_cur = 200000;
    setrlimit (RLIMIT_FSIZE, &limit);
    const bool wroteAll = writeFrames (file, 48000, 0.5f);
    // Restored before the first assertion, which could leave the test early with the limit still
    // in force.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (wroteAll);
    EXPECT_FALSE (file.isOpen());
    const auto back = WavContents::read (file.getFile());
    ASSERT_TRUE (back.readable);
    EXPECT_GT (back.samples.getNumSamples(), 30000);
    EXPECT_LE (file.getFile().getSize(), 200000);
    // A recording without frames gives the size of the header. With it the next check shows that
    // the cut-off file ends on a whole frame, with no stray bytes.
    RecordingFile empty;
    ASSERT_TRUE (empty.open (folder.dir, noon));
    empty.close();
    const auto headerBytes = empty.getFile().getSize();
    EXPECT_EQ (file.getFile().getSize(), headerBytes + back.samples.getNumSamples() * RecordingFile::bytesPerFrame);
    EXPECT_NEAR (back.samples.getSample (0, back.samples.getNumSamples() - 1), 0.5f, 1e-5f);
}
#endif
