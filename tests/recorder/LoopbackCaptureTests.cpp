// System-sound capture: the mix-format rules and conversions, the capture thread's control, and
// a real capture of a tone played into the test's own sound server (PulseAudio; for the Windows
// build, Wine's Core Audio on top of it).
#include "plugin/recorder/LoopbackCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#if JUCE_LINUX
 #include <pulse/error.h>
 #include <pulse/simple.h>
#endif

namespace
{
// Builds a stereo 48 kHz format. The sub-format is filled in only for a non-zero code, which goes
// into its first byte; plain tags leave the field at its default.
LoopbackMixFormat mix (int tag, int bits, int extensionSize = 0, juce::uint8 subFormatCode = 0)
{
    LoopbackMixFormat f;
    f.formatTag = tag;
    f.bitsPerSample = bits;
    f.extensionSize = extensionSize;
    f.channels = 2;
    f.sampleRate = 48000.0;
    if (subFormatCode != 0)
        f.subFormat = { subFormatCode, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    return f;
}

/** What the callback received, gathered across the capture thread. */
struct Received
{
    // Guards the fields below: the capture thread writes them while the test thread may be
    // reading.
    std::mutex lock;
    int packets = 0;
    int channels = 0;
    double sampleRate = 0.0;
    float peak = 0.0f;

    // The returned function keeps a pointer to this object, so a Received has to outlive the
    // capture that calls it. The tests declare it before the capture, which is therefore destroyed
    // first.
    AudioCallbackFn callback()
    {
        return [this] (const float* samples, int frames, int numChannels, double rate) {
            std::lock_guard<std::mutex> l (lock);
            ++packets;
            channels = numChannels;
            sampleRate = rate;
            // Samples are interleaved, so 480 frames of two channels are 960 values. The peak runs
            // over all channels and packets and is never reset.
            for (int i = 0; i < frames * numChannels; ++i)
                peak = std::max (peak, std::abs (samples[i]));
        };
    }
};

#if JUCE_LINUX
/** A 440 Hz tone at half scale, 2 s long, played into the sink. */
void playTone (const juce::String& sink);
#endif
} // namespace

TEST (LoopbackCapture, MixFormatsAreClassifiedByTagSubFormatAndContainerBits)
{
    constexpr int pcm = 1, ieeeFloat = 3, extensible = 0xFFFE;
    struct Case { const char* what; LoopbackMixFormat format; SampleKind kind; };
    // The sub-format counts only when the extension is at least 22 bytes long: sub-format 3 at 32
    // bits is Float32 with 22 bytes and Unsupported with 21.
    const Case cases[] = {
        { "float", mix (ieeeFloat, 32), SampleKind::Float32 },
        { "extensible float", mix (extensible, 32, 22, 3), SampleKind::Float32 },
        { "pcm 16", mix (pcm, 16), SampleKind::Pcm16 },
        { "extensible pcm 24", mix (extensible, 24, 22, 1), SampleKind::Pcm24 },
        { "extensible pcm 32", mix (extensible, 32, 22, 1), SampleKind::Pcm32 },
        { "pcm 8", mix (pcm, 8), SampleKind::Unsupported },
        { "extensible without its extension", mix (extensible, 32, 21, 3), SampleKind::Unsupported },
        { "extensible of another sub-format", mix (extensible, 16, 22, 2), SampleKind::Unsupported },
        { "another tag", mix (2, 16), SampleKind::Unsupported },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LoopbackCapture::classify (c.format), c.kind) << c.what;
}

TEST (LoopbackCapture, PacketsBecomeFloatsAtTheirFormatsScale)
{
    // The conversions share this buffer, so each result is checked before the next call, which may
    // overwrite it.
    std::vector<float> buffer;
    const juce::uint8 pcm16[] = { 0x00, 0x80, 0x00, 0x40 }; // -32768, 16384
    const float* out = LoopbackCapture::toFloats (SampleKind::Pcm16, pcm16, 2, buffer);
    EXPECT_EQ (out[0], -1.0f);
    EXPECT_EQ (out[1], 0.5f);

    // Little-endian three-byte samples: the first is -8388608 and gives exactly -1.0, the second
    // is 8388607 and stays just below full scale.
    const juce::uint8 pcm24[] = { 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F };
    out = LoopbackCapture::toFloats (SampleKind::Pcm24, pcm24, 2, buffer);
    EXPECT_EQ (out[0], -1.0f);
    EXPECT_EQ (out[1], (float) (8388607.0 / 8388608.0));

    // The divisor is 2^31: the smallest value gives -1.0 and 2^30 gives 0.5.
    const juce::int32 pcm32[] = { std::numeric_limits<juce::int32>::min(), 1 << 30 };
    out = LoopbackCapture::toFloats (SampleKind::Pcm32, pcm32, 2, buffer);
    EXPECT_EQ (out[0], -1.0f);
    EXPECT_EQ (out[1], 0.5f);

    const float floats[] = { 0.25f, -0.75f };
    EXPECT_EQ (LoopbackCapture::toFloats (SampleKind::Float32, floats, 2, buffer), floats); // not copied
    EXPECT_EQ (LoopbackCapture::toFloats (SampleKind::Unsupported, floats, 2, buffer), nullptr);
}

TEST (LoopbackCapture, StartNeedsAnEndpointAndACallbackAndAFailedSetupDeliversNothing)
{
    Received received;
    LoopbackCapture capture;
    EXPECT_FALSE (capture.start ({}, received.callback()));
    EXPECT_FALSE (capture.isRunning());
    EXPECT_FALSE (capture.start ("anything", nullptr));

    // A true result means only that the attempt began. The missing endpoint is discovered
    // afterwards, so the test polls isRunning for up to five seconds.
    EXPECT_TRUE (capture.start ("no-such-endpoint", received.callback()));
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (capture.isRunning() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    EXPECT_FALSE (capture.isRunning()); // the loop gave up by itself
    // Stopping has to work after the loop has already ended by itself.
    capture.stop();
    EXPECT_EQ (received.packets, 0);
}

/** The sink the test command's sound server plays into; empty when run some other way. */
juce::String testSink()
{
    return juce::SystemStats::getEnvironmentVariable ("VINTARO_TEST_SINK", {});
}

TEST (LoopbackCapture, ListsTheRenderEndpointsWithTheirNames)
{
    if (testSink().isEmpty())
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh";

    const auto defaultId = LoopbackCapture::defaultRenderEndpointId();
    ASSERT_TRUE (defaultId.isNotEmpty());
    bool listed = false;
    // The default endpoint must turn up among the listed ones, or a choice saved by its id could
    // not be shown in a list.
    for (const auto& e : LoopbackCapture::listLoopbackDevices())
    {
        EXPECT_TRUE (e.id.isNotEmpty());
        EXPECT_TRUE (e.name.isNotEmpty());
        listed = listed || e.id == defaultId;
    }
    EXPECT_TRUE (listed) << defaultId;
}

// Wine's Core Audio refuses a capture client on a render endpoint (it has no loopback), so the
// Windows build's capture runs on Windows itself only; its rules and endpoint queries run above.
#if JUCE_LINUX
TEST (LoopbackCapture, CapturesWhatTheEndpointPlays)
{
    if (testSink().isEmpty())
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh";
    Received received;
    LoopbackCapture capture;
    ASSERT_TRUE (capture.start (LoopbackCapture::defaultRenderEndpointId(), received.callback()));
    // start does not wait for the endpoint to be opened, so the capture gets a moment before the
    // tone begins.
    juce::Thread::sleep (300);
    // Returns once the whole tone has been played, so the stop below cuts nothing off.
    playTone (testSink());
    capture.stop();
    EXPECT_FALSE (capture.isRunning());

    std::lock_guard<std::mutex> l (received.lock);
    EXPECT_GT (received.packets, 10);
    EXPECT_EQ (received.channels, 2);
    EXPECT_EQ (received.sampleRate, 48000.0);
    // The tone peaks at 16384 / 32768 = 0.5. The band around it rules out both silence and samples
    // converted at a wrong scale.
    EXPECT_GT (received.peak, 0.3f);
    EXPECT_LT (received.peak, 0.7f);
}

#endif

#if JUCE_LINUX
namespace
{
std::vector<juce::int16> toneSamples (int rate, int seconds)
{
    // Two values for each frame: 48000 * 2 s * 2 channels = 192000 samples.
    std::vector<juce::int16> samples ((size_t) (rate * seconds * 2));
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[2 * i] = samples[2 * i + 1] = (juce::int16) (16384.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate));
    return samples;
}

void playTone (const juce::String& sink)
{
    // Rate and channel count must agree with the spec below, or the tone would play at another
    // pitch or length.
    const auto samples = toneSamples (48000, 2);
    const pa_sample_spec spec { PA_SAMPLE_S16LE, 48000, 2 };
    int error = 0;
    pa_simple* out = pa_simple_new (nullptr, "Vintaro test tone", PA_STREAM_PLAYBACK, sink.toRawUTF8(), "tone", &spec, nullptr, nullptr, &error);
    // A fatal assertion returns from this helper alone, and the calling test goes on.
    ASSERT_NE (out, nullptr) << pa_strerror (error);
    // The length is in bytes: 192000 samples of two bytes are 384000.
    pa_simple_write (out, samples.data(), samples.size() * sizeof (juce::int16), &error);
    // Waits until the server has played what was written; freeing the stream earlier could lose
    // the end of the tone.
    pa_simple_drain (out, &error);
    pa_simple_free (out);
}
} // namespace
#endif
