// The recorder engine with real devices: the settings it starts from, and (with the run's
// private sound server) recordings of tones played into real sinks, checked in the file.
#include "plugin/recorder/RecorderEngine.h"
#include "support/ProcessorHarness.h"
#include "support/WavAnalysis.h"

#if JUCE_LINUX
 #include "support/SoundRig.h"

 #include <csignal>
 #include <sys/resource.h>
#endif

#include <gtest/gtest.h>

namespace
{
// The tick count in the name keeps the folders of successive calls apart. The folder is not
// created here, so a test can also check that a refused recording leaves none behind.
juce::File recordingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vintaro-recordings-" + juce::String (juce::Time::getHighResolutionTicks()));
}

// Must run before the engine is constructed, since the constructor reads the file. ASSERT_TRUE
// returns from this helper alone: after a failed write the calling test still goes on.
void writeSettings (const RecorderSettings& s)
{
    ASSERT_TRUE (s.write (RecorderSettings::getFile()));
}

/** Settings whose only source is a microphone that is not there: recordings of silence. */
RecorderSettings unpluggedMicrophone (const juce::File& folder)
{
    RecorderSettings s;
    s.micDevice = "Microphone That Was Unplugged";
    // With the sources marked as configured and the seed version current, the engine keeps the
    // made-up name. With an older version it would put the automatic choice in its place.
    s.sourcesConfigured = true;
    s.seedVersion = RecorderSettings::currentSeedVersion;
    s.recordingDirectory = folder.getFullPathName();
    return s;
}

/** The wall-clock time a recording lasted: from the click (the call of startRecording, however
    long opening the devices makes it) to the stop, which lies between the call of stopRecording
    and its return: on a loaded machine the call itself can last longer than the blocks the
    length is allowed to differ by. */
struct WallClock
{
    // In seconds. With a click at 10.0, stopRecording called at 11.0 and returning at 11.2,
    // shortest is 1.0 and longest is 1.2.
    double shortest = 0, longest = 0;
};

/** Records for about seconds while the message loop runs. */
WallClock recordFor (RecorderEngine& engine, double seconds)
{
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };
    const auto beforeStart = now();
    engine.startRecording();
    // The condition is never true, so this runs the message loop for the full time instead of
    // waiting for something.
    pumpMessagesUntil ([] { return false; }, (int) (seconds * 1000));
    const auto beforeStop = now();
    engine.stopRecording();
    const auto afterStop = now();
    // The writer finishes the file after stopRecording has returned. Callers read the file next,
    // so the wait belongs here; it is left out of the measured time.
    pumpMessagesUntil ([&] { return ! engine.isWriting(); }, 2000);
    return { beforeStop - beforeStart, afterStop - beforeStart };
}

/** The file is as long as the recording's wall-clock time, to within a few blocks. */
void expectWallClockLength (const WavContents& wav, WallClock elapsed)
{
    // The slack is added on both sides: for a recording of 1.0 to 1.2 seconds the file may be
    // three blocks shorter than 1.0 or three blocks longer than 1.2.
    const double blocks = 3 * RecorderEngine::blockMs / 1000.0;
    EXPECT_GE (wav.seconds(), elapsed.shortest - blocks);
    EXPECT_LE (wav.seconds(), elapsed.longest + blocks);
}
} // namespace

TEST (RecorderEngineSettings, WithoutAFileTheDefaultsAndTheAutomaticChoiceAreSaved)
{
    // An earlier test may have left its settings, and the engine would start from those instead of
    // the defaults.
    RecorderSettings::getFile().deleteFile();
    RecorderEngine engine;
    // Read while the engine still lives and before any setter was called, so the constructor
    // itself must have saved the file.
    const auto saved = RecorderSettings::read (RecorderSettings::getFile());
    ASSERT_TRUE (saved.has_value());
    EXPECT_TRUE (saved->sourcesConfigured);
    EXPECT_EQ (saved->seedVersion, 6);
    EXPECT_EQ (saved->micGain, 1.0f);
    EXPECT_EQ (saved->playerGain, 1.0f);
    EXPECT_EQ (saved->recordingDirectory, RecorderSettings::defaultRecordingDirectory().getFullPathName());
    EXPECT_EQ (saved->micDevice, RecorderEngine::chooseDefaultMic());
    EXPECT_EQ (saved->loopbackDevice, LoopbackCapture::defaultRenderEndpointId());
    EXPECT_EQ (engine.getSettings().micDevice, saved->micDevice);
}

TEST (RecorderEngineSettings, AnOlderChoiceIsRenewedAndLiveChangesAreClampedAndSaved)
{
    // Version 5 is one behind the current 6. That makes the constructor renew the microphone and
    // reset both gains to 1, while the chosen system sound endpoint is carried over.
    RecorderSettings old;
    old.micDevice = "Old Microphone";
    old.loopbackDevice = "kept-endpoint";
    old.micGain = 3.0f;
    old.playerGain = 0.5f;
    old.sourcesConfigured = true;
    old.seedVersion = 5;
    writeSettings (old);
    {
        RecorderEngine engine;
        const auto s = engine.getSettings();
        const auto chosen = RecorderEngine::chooseDefaultMic();
        // On a machine without a microphone the automatic choice is empty, and an empty choice
        // must not erase the old name.
        EXPECT_EQ (s.micDevice, chosen.isNotEmpty() ? chosen : juce::String ("Old Microphone"));
        EXPECT_EQ (s.loopbackDevice, "kept-endpoint");
        EXPECT_EQ (s.micGain, 1.0f);
        EXPECT_EQ (s.playerGain, 1.0f);
        EXPECT_EQ (s.seedVersion, 6);

        // Both gains lie outside the range from 0 to 4: 5.0 is expected back as 4.0 and -1.0 as
        // 0.0.
        engine.setMicGain (5.0f);
        engine.setPlayerGain (-1.0f);
        // An empty name means no microphone. It is a choice like any other and must be saved as
        // such, not replaced by the default.
        engine.setMicDevice ("");
        EXPECT_TRUE (engine.hasAnySource()); // the system sound is still there
    }
    // Read after the engine's block has ended, so whatever its destructor does to the file is
    // covered too.
    const auto saved = RecorderSettings::read (RecorderSettings::getFile());
    ASSERT_TRUE (saved.has_value());
    EXPECT_EQ (saved->micGain, 4.0f);
    EXPECT_EQ (saved->playerGain, 0.0f);
    EXPECT_EQ (saved->micDevice, "");
    EXPECT_EQ (saved->loopbackDevice, "kept-endpoint");
}

TEST (RecorderEngineSettings, ABrokenFileGivesTheDefaultsAndIsReplacedWhole)
{
    // The text breaks off inside an attribute name, so it is not valid XML. The gain of 2 before
    // the break must not be picked up: the check below expects 1.
    RecorderSettings::getFile().replaceWithText ("<RecorderSettings micGain=\"2\" micDevi");
    RecorderEngine engine;
    EXPECT_EQ (engine.getSettings().micGain, 1.0f);
    EXPECT_EQ (engine.getSettings().recordingDirectory, RecorderSettings::defaultRecordingDirectory().getFullPathName());
    // No setting was changed since the start, so the readable file must come from the constructor.
    EXPECT_TRUE (RecorderSettings::read (RecorderSettings::getFile()).has_value());
}

TEST (RecorderEngine, WithoutSourcesOrWhileIdleStartAndStopDoNothing)
{
    RecorderSettings none;
    // Neither device is set. Marking the sources as configured tells the engine that this is the
    // user's choice, so it does not fill in devices of its own.
    none.sourcesConfigured = true;
    none.seedVersion = 6;
    none.recordingDirectory = recordingsFolder().getFullPathName();
    writeSettings (none);
    RecorderEngine engine;
    engine.stopRecording();
    engine.startRecording();
    // No message loop runs after the start, so the refusal must have happened within the call.
    EXPECT_FALSE (engine.isRecordingRequested());
    EXPECT_EQ (engine.getPlayState(), RecorderEngine::idle);
    engine.play(); // nothing recorded yet
    EXPECT_EQ (engine.getPlayState(), RecorderEngine::idle);
    EXPECT_EQ (engine.getDisplaySeconds(), 0.0);
    // A refused start must not leave an empty recordings folder either.
    EXPECT_FALSE (juce::File (none.recordingDirectory).exists());
}

TEST (RecorderEngine, AMicrophoneThatIsGoneGivesSilenceAndTheRecordingGoesOn)
{
    const auto folder = recordingsFolder();
    writeSettings (unpluggedMicrophone (folder));

    RecorderEngine engine;
    const auto elapsed = recordFor (engine, 1.0);
    EXPECT_FALSE (engine.isMicOpen());
    const auto wav = WavContents::read (engine.getLastRecordingFile());
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.bitsPerSample, 24);
    expectWallClockLength (wav, elapsed);
    // Compared exactly, because a missing device has to add true zeros and not faint noise.
    EXPECT_EQ (wav.samples.getMagnitude (0, wav.samples.getNumSamples()), 0.0f);
    // The writer adds whole blocks, so the stop never cuts one in the middle.
    EXPECT_EQ (wav.samples.getNumSamples() % RecorderEngine::framesPerBlock, 0);
    // One peak per two blocks; an odd last block adds none.
    EXPECT_EQ ((int) engine.getPeaks().size(), wav.samples.getNumSamples() / RecorderEngine::framesPerPeak);
    EXPECT_NEAR (engine.getDurationSeconds(), wav.seconds(), 1e-6);
    folder.deleteRecursively();
}

TEST (RecorderEngine, RecordingsStartedInOneSecondKeepTheirOwnFiles)
{
    const auto folder = recordingsFolder();
    writeSettings (unpluggedMicrophone (folder));

    RecorderEngine engine;
    juce::StringArray files;
    std::vector<double> lengths; // a recording covers from the click to the stop
    for (int i = 0; i < 3; ++i)
    {
        // The third starts before the writer has even closed the second's file.
        const auto click = juce::Time::getMillisecondCounterHiRes();
        engine.startRecording();
        // Without this wait the stop could come before the writer has begun, and there would be no
        // file to compare.
        pumpMessagesUntil ([&] { return engine.isWriting(); });
        pumpMessagesUntil ([] { return false; }, 100);
        // Taken just before the stop, so the time includes the opening of the devices after the
        // click.
        lengths.push_back ((juce::Time::getMillisecondCounterHiRes() - click) / 1000.0);
        engine.stopRecording();
        if (i < 2)
            pumpMessagesUntil ([&] { return ! engine.isWriting(); });
        files.add (engine.getLastRecordingFile());
    }
    pumpMessagesUntil ([&] { return ! engine.isWriting(); });
    // The third file's name is added once more after the writer has finished, then duplicates go:
    // a, b, c, c leaves three. Two recordings that shared a name would leave two, and so would a
    // name that changed late leave four.
    files.add (engine.getLastRecordingFile());
    files.removeDuplicates (false);
    ASSERT_EQ (files.size(), 3) << files.joinIntoString (" ");
    for (int i = 0; i < files.size(); ++i)
    {
        // Removing duplicates keeps the first of each name in its place, so the file at index i
        // still belongs to the length at index i.
        const auto wav = WavContents::read (files[i]);
        ASSERT_TRUE (wav.readable) << files[i];
        EXPECT_NEAR (wav.seconds(), lengths[(size_t) i], 3 * RecorderEngine::blockMs / 1000.0) << files[i];
    }
    folder.deleteRecursively();
}

TEST (RecorderEngine, AFolderThatCannotBeWrittenDropsTheRequest)
{
    // A plain file stands where the parent folder would have to be. Creating a folder below it
    // fails even for root, whom missing write permission would not stop.
    const auto blocker = recordingsFolder();
    blocker.replaceWithText ("a file where the folder should be");
    RecorderSettings s;
    // Some microphone name must be set, if need be a made-up one: without any source the start
    // would be refused at once and the unwritable folder would not be reached.
    s.micDevice = RecorderEngine::listMicDevices()[0];
    s.loopbackDevice = LoopbackCapture::defaultRenderEndpointId();
    if (s.micDevice.isEmpty())
        s.micDevice = "Any Microphone";
    s.sourcesConfigured = true;
    s.seedVersion = 6;
    s.recordingDirectory = blocker.getChildFile ("Recordings").getFullPathName();
    writeSettings (s);

    RecorderEngine engine;
    engine.startRecording();
    // startRecording does not report the failure. It shows in the state going back to idle, and a
    // device opened for the recording must be closed again as well.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return engine.getPlayState() == RecorderEngine::idle && ! engine.isMicOpen(); }));
    EXPECT_FALSE (engine.isWriting());
    // The failed attempt must not be remembered as the last recording, or play would be offered a
    // file that does not exist.
    EXPECT_TRUE (engine.getLastRecordingFile().isEmpty());
    blocker.deleteFile();
}

namespace
{
// An even number of blocks, so that half of the frames, used below as an outdated length, is again
// a whole number.
constexpr int recordedFrames = 100 * RecordingFile::framesPerBlock;

/** A finished recording of recordedFrames frames at a quarter of full scale. */
juce::File makeRecording (const juce::File& folder)
{
    RecordingFile file;
    // Months count from 0 in juce::Time, so this is 14 December 2026, the day that the
    // hand-written file names below use too. On failure the empty File makes the caller's
    // existsAsFile check fail.
    if (! file.open (folder, juce::Time (2026, 11, 14, 12, 30, 5, 0, true)))
        return {};
    std::vector<float> block (RecordingFile::framesPerBlock, 0.25f);
    for (int done = 0; done < recordedFrames; done += RecordingFile::framesPerBlock)
        file.write (block.data(), block.data(), RecordingFile::framesPerBlock);
    file.close();
    return file.getFile();
}

/** Where the data chunk's length lies in a WAV file's header; -1 when there is none. */
int dataLengthOffset (const juce::File& wav)
{
    juce::MemoryBlock head;
    wav.loadFileAsData (head);
    // Starts behind the 12 bytes of "RIFF", the length and "WAVE", and looks at each byte position
    // instead of stepping from chunk to chunk. The bound leaves room for the tag and its length
    // within the first 512 bytes. A tag at 36 gives 40.
    for (int i = 12; i + 8 <= (int) std::min<size_t> (head.getSize(), 512); ++i)
        if (memcmp (static_cast<const char*> (head.getData()) + i, "data", 4) == 0)
            return i + 4;
    return -1;
}

juce::uint32 readLength (const juce::File& wav, int offset)
{
    juce::FileInputStream in (wav);
    in.setPosition (offset);
    // readInt reads little-endian, as WAV stores its lengths; the cast makes the result unsigned
    // like the field.
    return (juce::uint32) in.readInt();
}

void writeLength (const juce::File& wav, int offset, juce::uint32 value)
{
    // A FileOutputStream on an existing file keeps its content and starts at the end. Moving back
    // to the offset overwrites just the four bytes of the length.
    juce::FileOutputStream out (wav);
    out.setPosition (offset);
    out.writeInt ((int) value);
}
} // namespace

TEST (RecorderEngine, OnStartTheNewestRecordingCutShortByACrashGetsLengthsThatFitAndNoOtherFileIsTouched)
{
    // One file that the engine finds when it starts: what names the case in a failure, make builds
    // the file in the given folder, and repaired tells whether its bytes may change.
    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> make;
        bool repaired;
    };
    const Case cases[] = {
        { "a host died a second after the last header update, halfway through a frame",
          [] (const juce::File& folder) {
              const auto wav = makeRecording (folder);
              const int data = dataLengthOffset (wav);
              // The header now claims half of the samples while all of them are in the file, as
              // when writing went on after the last header update.
              writeLength (wav, data, recordedFrames / 2 * RecordingFile::bytesPerFrame);
              // The RIFF length counts what follows its own eight bytes. With the data length at
              // 40 the header ends at 44, which gives 36 plus the claimed sample bytes.
              writeLength (wav, 4, (juce::uint32) (data + 4 - 8) + recordedFrames / 2 * RecordingFile::bytesPerFrame);
              // The stream appends. A frame of two 24-bit channels has six bytes, so these three
              // are half a frame, which the repair has to cut off.
              juce::FileOutputStream (wav).write ("\x01\x02\x03", 3);
              return wav;
          },
          true },
        { "a complete recording", [] (const juce::File& folder) { return makeRecording (folder); }, false },
        { "a recording another program tagged after its samples",
          [] (const juce::File& folder) {
              const auto wav = makeRecording (folder);
              juce::FileOutputStream out (wav);
              out.write ("LIST", 4);
              // The length 5 does not count the pad byte that RIFF asks for after an odd chunk.
              // The file is now longer than its samples, as after a crash, but the extra bytes are
              // a chunk and not sound.
              out.writeInt (5);
              out.write ("INFO\0\0", 6); // five bytes and the pad byte
              return wav;
          },
          false },
        { "a WAV file in another format, with an odd byte at its end",
          [] (const juce::File& folder) {
              const auto wav = folder.getChildFile ("rec_20261214_123006.wav");
              {
                  // The writer owns the stream, and its destructor completes the header. The
                  // braces end both before the odd byte is appended to the file.
                  juce::WavAudioFormat format;
                  std::unique_ptr<juce::AudioFormatWriter> writer (
                      format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
                  juce::AudioBuffer<float> tone (1, 1001);
                  tone.clear();
                  writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
              }
              juce::FileOutputStream (wav).write ("\x7f", 1);
              return wav;
          },
          false },
        { "garbage with a recording's name",
          [] (const juce::File& folder) {
              const auto wav = folder.getChildFile ("rec_20261214_123007.wav");
              // A fixed seed gives the same bytes on each run, so a failure can be repeated.
              juce::Random random (7);
              juce::MemoryBlock bytes (5003);
              random.fillBitsRandomly (bytes.getData(), bytes.getSize());
              // With a valid first tag the file cannot be dismissed by its first four bytes; the
              // engine has to notice that the rest makes no sense.
              memcpy (bytes.getData(), "RIFF", 4);
              wav.replaceWithData (bytes.getData(), bytes.getSize());
              return wav;
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = recordingsFolder();
        // Two of the cases write their file straight into the folder, so it has to exist before
        // make runs.
        folder.createDirectory();
        writeSettings (unpluggedMicrophone (folder));
        const auto wav = c.make (folder);
        ASSERT_TRUE (wav.existsAsFile());
        // A time well in the past makes a rewrite visible even if it puts back the same bytes.
        const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
        wav.setLastModificationTime (anHourAgo);
        juce::MemoryBlock before;
        wav.loadFileAsData (before);

        { RecorderEngine engine; }

        juce::MemoryBlock after;
        wav.loadFileAsData (after);
        if (c.repaired)
        {
            const int data = dataLengthOffset (wav);
            const auto size = (juce::uint32) wav.getSize();
            // The size is the header plus all recorded frames. The three stray bytes are gone, and
            // the samples beyond the outdated length are still there.
            EXPECT_EQ (size, (juce::uint32) (data + 4) + recordedFrames * RecordingFile::bytesPerFrame);
            EXPECT_EQ (readLength (wav, 4), size - 8);
            EXPECT_EQ (readLength (wav, data), (juce::uint32) recordedFrames * RecordingFile::bytesPerFrame);
            const auto back = WavContents::read (wav);
            ASSERT_TRUE (back.readable);
            ASSERT_EQ (back.samples.getNumSamples(), recordedFrames);
            // The last frame lies in the half that the outdated header did not cover. The
            // tolerance allows for rounding to 24 bits.
            EXPECT_NEAR (back.samples.getSample (1, recordedFrames - 1), 0.25f, 1e-5f);
        }
        else
        {
            EXPECT_TRUE (after == before);
            // Compared in whole seconds, since not every file system keeps the milliseconds.
            EXPECT_EQ (wav.getLastModificationTime().toMilliseconds() / 1000, anHourAgo.toMilliseconds() / 1000);
        }
        folder.deleteRecursively();
    }
}

#if JUCE_LINUX
namespace
{
/** Two sinks of the test's own: "speakers" (the system sound) and "mic" whose monitor is the
    microphone that the ALSA default device records from, and settings that use them. */
struct SoundFixture
{
    // Tests declare the fixture before their engine and tones. Those are destroyed first, so the
    // sinks and the folder outlive whoever uses them.
    SoundRig rig;
    juce::String speakers, mic, playback;
    juce::File folder = recordingsFolder();

    bool make (int speakersRate = 48000)
    {
        speakers = rig.addSink ("speakers", speakersRate);
        mic = rig.addSink ("mic", 48000);
        playback = rig.addSink ("playback", 48000);
        if (speakers.isEmpty() || mic.isEmpty() || playback.isEmpty())
            return false;
        SoundRig::useMonitorAsDefaultSource (mic);
        // PULSE_SINK sends this process's playback to a third sink unless a stream names its own.
        // What the engine plays thus does not reach the two sinks that it records from.
        setenv ("PULSE_SINK", playback.toRawUTF8(), 1);
        return true;
    }

    // A source that is switched off gets an empty device name. The fixture must have been made
    // first, because the system sound is the name of its sink.
    RecorderSettings settings (float micGain, float playerGain, bool withMic = true, bool withSystem = true) const
    {
        RecorderSettings s;
        // The ALSA device list starts with "default", which is the sound server here.
        s.micDevice = withMic ? RecorderEngine::listMicDevices()[0] : juce::String();
        s.loopbackDevice = withSystem ? speakers : juce::String();
        s.micGain = micGain;
        s.playerGain = playerGain;
        s.sourcesConfigured = true;
        s.seedVersion = 6;
        s.recordingDirectory = folder.getFullPathName();
        return s;
    }

    ~SoundFixture() { folder.deleteRecursively(); }
};

/** Long enough for the test sinks, which pass on a new stream's first sound only after up to
    two seconds (a null sink renders in long blocks until a low-latency stream joins). */
constexpr double recordingSeconds = 3.5;

/** Where the sound in the file begins (and measuring can start), failing the test when it
    begins too late to leave half a second. */
double soundFrom (const WavContents& wav, float threshold)
{
    const double first = wav.firstReaching (0, threshold);
    EXPECT_GE (first, 0.0);
    // There must be room for 0.1 seconds to settle and 0.5 to measure. Sound from 1.8 in a file of
    // 3.5 seconds passes, and measuring starts at 1.9.
    EXPECT_LT (first + 0.1 + 0.5, wav.seconds());
    // The expectations above do not end the function, so a negative "not found" is raised to 0 and
    // the caller still gets a usable position.
    return std::max (0.0, first) + 0.1;
}

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they
// stand in, which has to be the test itself.
#define SKIP_WITHOUT_SOUND_SERVER(fixture)                                                     \
    if (! SoundRig::available())                                                               \
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh"; \
    ASSERT_TRUE (fixture.make())
} // namespace

TEST (RecorderEngineSound, BothSourcesAreMixedAtTheirGainsIntoTheFileAtWallClockLength)
{
    SoundFixture sound;
    SKIP_WITHOUT_SOUND_SERVER (sound);
    writeSettings (sound.settings (2.0f, 1.5f));
    RecorderEngine engine;

    SoundRig::Tone system (sound.speakers, 440.0, 0.2f);
    SoundRig::Tone voice (sound.mic, 1000.0, 0.1f);
    const auto elapsed = recordFor (engine, recordingSeconds);

    const auto wav = WavContents::read (engine.getLastRecordingFile());
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.bitsPerSample, 24);
    expectWallClockLength (wav, elapsed);
    // The microphone's tone reaches 0.1 * 2.0 = 0.2 by itself. The threshold of 0.25 lies above
    // that, so measuring does not begin before the system sound has arrived.
    const double from = soundFrom (wav, 0.25f);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Each tone is expected at its own level times its gain: 0.2 * 1.5 = 0.3 for the system
        // sound and 0.1 * 2.0 = 0.2 for the microphone, the same in both channels.
        EXPECT_NEAR (wav.toneAmplitude (ch, 440.0, from, 0.5), 0.3f, 0.03f) << ch;
        EXPECT_NEAR (wav.toneAmplitude (ch, 1000.0, from, 0.5), 0.2f, 0.02f) << ch;
    }
    // Tones of different pitch keep meeting at their crests, so the peak approaches the sum 0.3 +
    // 0.2.
    EXPECT_NEAR (engine.getPeaks().back(), 0.5f, 0.05f);
}

TEST (RecorderEngineSound, A44100HzSourceKeepsItsPitchInThe48kHzFile)
{
    SoundFixture sound;
    if (! SoundRig::available())
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh";
    ASSERT_TRUE (sound.make (44100));
    writeSettings (sound.settings (1.0f, 1.0f, false, true));
    RecorderEngine engine;

    // The tone is made at the sink's own rate, which leaves the conversion to 48 kHz to the
    // recording side.
    SoundRig::Tone system (sound.speakers, 3000.0, 0.3f, 44100);
    recordFor (engine, recordingSeconds);

    const auto wav = WavContents::read (engine.getLastRecordingFile());
    ASSERT_TRUE (wav.readable);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    const double from = soundFrom (wav, 0.2f);
    EXPECT_NEAR (wav.toneAmplitude (0, 3000.0, from, 0.5), 0.3f, 0.03f);
    // Samples copied without conversion would run faster by 48000 / 44100, which turns 3000 Hz
    // into about 3265 Hz. Nothing may be heard there.
    EXPECT_LT (wav.toneAmplitude (0, 3000.0 * 48000.0 / 44100.0, from, 0.5), 0.02f);
    // Before the system sound arrives, nothing: the absent microphone adds exactly zero.
    EXPECT_EQ (wav.peak (0, 0.0, 0.05), 0.0f);
}

TEST (RecorderEngineSound, TheSumIsClippedAtFullScale)
{
    SoundFixture sound;
    SKIP_WITHOUT_SOUND_SERVER (sound);
    // Each tone of 0.5 becomes 2.0 at a gain of 4, so the sum would swing up to 4.0 without the
    // limit.
    writeSettings (sound.settings (4.0f, 4.0f));
    RecorderEngine engine;

    // Two pitches: two tones of one pitch would meet at whatever phase their streams started
    // with, and may cancel.
    SoundRig::Tone system (sound.speakers, 440.0, 0.5f);
    SoundRig::Tone voice (sound.mic, 660.0, 0.5f);
    recordFor (engine, recordingSeconds);

    const auto wav = WavContents::read (engine.getLastRecordingFile());
    ASSERT_TRUE (wav.readable);
    const double from = soundFrom (wav, 0.9f);
    const float* left = wav.samples.getReadPointer (0);
    int atFullScale = 0;
    for (int i = 0; i < wav.samples.getNumSamples(); ++i)
    {
        ASSERT_LE (std::abs (left[i]), 1.0f);
        // Slightly below 1, because the largest positive 24-bit value reads back as just under
        // full scale.
        atFullScale += std::abs (left[i]) > 0.9999f ? 1 : 0;
    }
    // A single sine of amplitude 2 is beyond full scale for two thirds of the time, so a quarter
    // of the samples is a cautious minimum for the two together.
    EXPECT_GT (atFullScale, (int) (0.25 * (wav.seconds() - from) * wav.sampleRate));
    EXPECT_EQ (engine.getPeaks().back(), 1.0f);
}

TEST (RecorderEngineSound, PlayRightAfterAStopPlaysTheWholeRecordingThroughTheOutput)
{
    SoundFixture sound;
    SKIP_WITHOUT_SOUND_SERVER (sound);
    writeSettings (sound.settings (1.0f, 1.0f, true, false));
    RecorderEngine engine;

    const auto clicked = juce::Time::getMillisecondCounterHiRes();
    {
        // The tone ends with this block, before play is called, so the recording is the one place
        // it can still be heard from.
        SoundRig::Tone voice (sound.mic, 660.0, 0.4f);
        engine.startRecording();
        pumpMessagesUntil ([] { return false; }, (int) (recordingSeconds * 1000));
    }
    // play stops the recording itself and opens the file only once it is complete.
    const auto played = juce::Time::getMillisecondCounterHiRes();
    engine.play();
    EXPECT_EQ (engine.getPlayState(), RecorderEngine::playing);
    const auto wav = WavContents::read (engine.getLastRecordingFile());
    ASSERT_TRUE (wav.readable);
    EXPECT_NEAR (wav.seconds(), engine.getDurationSeconds(), 1e-6);
    EXPECT_NEAR (wav.seconds(), (played - clicked) / 1000.0, 3 * RecorderEngine::blockMs / 1000.0);
    const double toneFrom = soundFrom (wav, 0.3f);

    // What plays reaches the output device and comes back from its sink's monitor.
    const auto heard = SoundRig::recordMonitor (sound.playback, toneFrom + 1.0);
    ASSERT_FALSE (heard.empty());
    std::vector<float> left (heard.size() / 2);
    // The monitor delivers left and right samples in turn, so the even positions are the left
    // channel.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = heard[2 * i];
    // The bar is far below the recorded 0.4 because the capture also holds the silence before the
    // tone.
    EXPECT_GT (toneAmplitude (left.data(), (int) left.size(), 48000.0, 660.0), 0.05f);

    pumpMessagesUntil ([] { return false; }, 100);
    engine.pause();
    EXPECT_EQ (engine.getPlayState(), RecorderEngine::paused);
    const auto pausedAt = engine.getDisplaySeconds();
    EXPECT_GT (pausedAt, 0.3);
    pumpMessagesUntil ([] { return false; }, 200);
    // Exactly equal: while paused the position must not creep on, although the message loop keeps
    // running.
    EXPECT_EQ (engine.getDisplaySeconds(), pausedAt);
    engine.play();
    EXPECT_EQ (engine.getPlayState(), RecorderEngine::playing);
    // Playing again goes on from the pause and not from the beginning of the file.
    EXPECT_NEAR (engine.getDisplaySeconds(), pausedAt, 0.05);

    // At the end of the file the state goes back to idle by itself (the output device may
    // fall behind on a loaded machine: it is given several times the second that is left).
    EXPECT_TRUE (pumpMessagesUntil ([&] { return engine.getPlayState() == RecorderEngine::idle; }, 10000));
    EXPECT_EQ (engine.getDisplaySeconds(), 0.0);
}

TEST (RecorderEngineSound, SourcesChangedWhileRecordingSwitchLiveInTheSameFile)
{
    SoundFixture sound;
    SKIP_WITHOUT_SOUND_SERVER (sound);
    const auto withBoth = sound.settings (1.0f, 1.0f);
    writeSettings (sound.settings (1.0f, 1.0f, false, true));
    RecorderEngine engine;

    // Both tones sound throughout the test, so what the file holds at any moment depends on the
    // chosen sources alone.
    SoundRig::Tone system (sound.speakers, 440.0, 0.2f);
    SoundRig::Tone voice (sound.mic, 1000.0, 0.2f);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    engine.startRecording();
    // The extra 1.5 seconds leave a full measuring window before the switch even when the sink
    // passes its first sound on late.
    pumpMessagesUntil ([] { return false; }, (int) (recordingSeconds * 1000) + 1500);
    const auto file = engine.getLastRecordingFile();
    const auto switchedAt = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    // The microphone is added before the system sound is dropped, so the recording has a source at
    // each moment of the switch.
    engine.setMicDevice (withBoth.micDevice);
    engine.setLoopbackDevice ({});
    EXPECT_TRUE (engine.isMicOpen());
    pumpMessagesUntil ([] { return false; }, (int) (recordingSeconds * 1000));
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    engine.stopRecording();
    pumpMessagesUntil ([&] { return ! engine.isWriting(); });

    EXPECT_EQ (engine.getLastRecordingFile(), file);
    const auto wav = WavContents::read (file);
    ASSERT_TRUE (wav.readable);
    EXPECT_NEAR (wav.seconds(), elapsed, 3 * RecorderEngine::blockMs / 1000.0);
    const double before = soundFrom (wav, 0.15f);
    // The half second measured for the old source has to end before the switch, or it would mix
    // both halves of the file.
    ASSERT_LT (before + 0.5, switchedAt);
    EXPECT_NEAR (wav.toneAmplitude (0, 440.0, before, 0.5), 0.2f, 0.02f);
    EXPECT_LT (wav.toneAmplitude (0, 1000.0, before, 0.5), 0.01f);
    // The window of 0.5 seconds ends 0.2 before the end of the file, clear of the stop. The next
    // check keeps its start clear of the switch.
    const double after = wav.seconds() - 0.7;
    ASSERT_GT (after, switchedAt + 0.2);
    EXPECT_NEAR (wav.toneAmplitude (0, 1000.0, after, 0.5), 0.2f, 0.02f);
    EXPECT_LT (wav.toneAmplitude (0, 440.0, after, 0.5), 0.01f);
    // Switched while recording, the settings keep the new choice too.
    EXPECT_EQ (engine.getSettings().micDevice, withBoth.micDevice);
    EXPECT_TRUE (engine.getSettings().loopbackDevice.isEmpty());
}

TEST (RecorderEngineSound, AFullDiskEndsTheRecordingWithAValidFile)
{
    SoundFixture sound;
    SKIP_WITHOUT_SOUND_SERVER (sound);
    writeSettings (sound.settings (1.0f, 1.0f));
    RecorderEngine engine;
    SoundRig::Tone system (sound.speakers, 440.0, 0.2f);

    // A file-size limit for this process stands in for the full disk.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write beyond the limit fails with an error, as on a full disk,
    // instead of ending the process.
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // A second takes 48000 frames of 6 bytes, 288000 bytes, so 150000 bytes hold about 0.52
    // seconds. Lowering the soft limit alone allows raising it again without privileges.
    limit.rlim_cur = 150000; // about half a second of the file
    setrlimit (RLIMIT_FSIZE, &limit);
    engine.startRecording();
    const bool endedByItself = pumpMessagesUntil ([&] { return engine.getPlayState() == RecorderEngine::idle && ! engine.isMicOpen(); }, 5000);
    // The limit holds for the whole process, so it is lifted before any check can leave the test.
    // It goes before the signal handler does, or a late write could still end the process.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_TRUE (endedByItself);
    const auto wav = WavContents::read (engine.getLastRecordingFile());
    ASSERT_TRUE (wav.readable);
    // Less than the 0.52 seconds that fit, since the last write that went through may end well
    // before the limit.
    EXPECT_GT (wav.seconds(), 0.3);
    EXPECT_NEAR (engine.getDurationSeconds(), wav.seconds(), 0.05);
}

TEST (RecorderEngineSound, ASoundServerThatGoesAwayLeavesAValidFileOfTheRecording)
{
    if (! SoundRig::available())
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh";
    // A server of this test's own, so that stopping it disturbs no other test.
    const auto serverFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-pulse", "");
    juce::ChildProcess start;
    ASSERT_TRUE (start.start (juce::StringArray { "bash", VINTARO_SOUND_SERVER_SCRIPT, "start", serverFolder.getFullPathName() }));
    const auto env = start.readAllProcessOutput();
    // Cuts out the value up to the next space: "PULSE_SERVER=unix:/a/b X=1" gives "unix:/a/b".
    const auto server = env.fromFirstOccurrenceOf ("PULSE_SERVER=", false, false).upToFirstOccurrenceOf (" ", false, false);
    ASSERT_TRUE (server.startsWith ("unix:")) << env;
    const auto previousServer = juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {});
    // Set before the fixture and the engine exist, so that their connections go to this server.
    setenv ("PULSE_SERVER", server.toRawUTF8(), 1);

    {
        // The inner block ends the engine, the tone and the sinks before the environment is put
        // back and the server's folder is deleted.
        SoundFixture sound;
        ASSERT_TRUE (sound.make());
        writeSettings (sound.settings (1.0f, 1.0f));
        RecorderEngine engine;
        SoundRig::Tone system (sound.speakers, 440.0, 0.2f);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        engine.startRecording();
        // Longer than the two seconds a sink may hold back a new stream's sound, so some of the
        // tone is in the file before the server stops.
        pumpMessagesUntil ([] { return false; }, 2500);
        juce::ChildProcess stop;
        ASSERT_TRUE (stop.start (juce::StringArray { "bash", VINTARO_SOUND_SERVER_SCRIPT, "stop", serverFolder.getFullPathName() }));
        stop.waitForProcessToFinish (10000);
        system.stop();
        // The recording runs on without a server for this time, and the file has to cover it as
        // well.
        pumpMessagesUntil ([] { return false; }, 700);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        engine.stopRecording();
        // The host's message thread is not held up by a device whose server died.
        EXPECT_LT ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 - elapsed, 1.5);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! engine.isWriting(); }));

        const auto wav = WavContents::read (engine.getLastRecordingFile());
        ASSERT_TRUE (wav.readable);
        // elapsed includes the time after the server went, so a file that ended with the server
        // would be about 0.7 seconds too short.
        EXPECT_NEAR (wav.seconds(), elapsed, 0.05);
        // The tone of 0.2 from before the stop must have survived; a file of the right length with
        // nothing but silence would fail here.
        EXPECT_GT (wav.peak (0, 0.0, wav.seconds()), 0.15f);
    }
    setenv ("PULSE_SERVER", previousServer.toRawUTF8(), 1);
    serverFolder.deleteRecursively();
}
#endif
