/*
 * Captures an endpoint's output on a worker thread and passes it on as interleaved floats. start()
 * stores the id and callback and launches captureLoop(), which opens the stream, has classify()
 * pick the sample kind, then alternates waiting and draining. drain() sends each packet through
 * toFloats() to the callback before releasing it. The atomic running flag links the threads:
 * stop() clears it to end the loop, and the loop clears it on leaving.
 */
#include "LoopbackCapture.h"

namespace
{
constexpr int stopWaitMs = 3000;
constexpr int eventWaitMs = 50;
constexpr int formatTagPcm = 1, formatTagFloat = 3, formatTagExtensible = 0xFFFE;

/** The sub-format GUID {0000000x-0000-0010-8000-00AA00389B71} as it lies in memory. */
bool isSubFormat (const std::array<juce::uint8, 16>& guid, juce::uint8 code)
{
    static constexpr juce::uint8 tail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
    return guid[0] == code && guid[1] == 0 && std::equal (std::begin (tail), std::end (tail), guid.begin() + 2);
}

float* grow (std::vector<float>& buffer, size_t numSamples)
{
    // The buffer never shrinks, so once the largest packet has been seen, conversion allocates no
    // more.
    if (buffer.size() < numSamples)
        buffer.resize (numSamples);
    return buffer.data();
}
} // namespace

LoopbackCapture::~LoopbackCapture()
{
    stop();
}

bool LoopbackCapture::start (juce::String id, AudioCallbackFn newCallback)
{
    // The old thread reads deviceId and callback, so it is stopped before either is replaced.
    stop();
    deviceId = std::move (id);
    callback = std::move (newCallback);
    if (deviceId.isEmpty() || ! callback)
        return false;

    // Set before the thread starts; otherwise captureLoop() could find it false and leave at once.
    running = true;
    thread = std::make_unique<LambdaThread> ("WasapiLoopback", [this] { captureLoop(); });
    thread->startThread();
    return true;
}

void LoopbackCapture::stop()
{
    // The loop watches this flag, so it is cleared before stopThread() begins its wait of up to 3
    // s.
    running = false;
    if (thread != nullptr)
    {
        thread->stopThread (stopWaitMs);
        thread.reset();
    }
}

SampleKind LoopbackCapture::classify (const LoopbackMixFormat& f)
{
    // With an extension shorter than 22 bytes the sub-format is ignored and the format ends up
    // Unsupported.
    const bool extensible = f.formatTag == formatTagExtensible && f.extensionSize >= 22;
    if (f.formatTag == formatTagFloat || (extensible && isSubFormat (f.subFormat, 3)))
        return SampleKind::Float32;
    if (f.formatTag == formatTagPcm || (extensible && isSubFormat (f.subFormat, 1)))
    {
        switch (f.bitsPerSample)
        {
            case 16: return SampleKind::Pcm16;
            case 24: return SampleKind::Pcm24;
            case 32: return SampleKind::Pcm32;
            default: return SampleKind::Unsupported;
        }
    }
    return SampleKind::Unsupported;
}

const float* LoopbackCapture::toFloats (SampleKind kind, const void* data, size_t n, std::vector<float>& buffer)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    switch (kind)
    {
        case SampleKind::Float32:
            return static_cast<const float*> (data);
        case SampleKind::Pcm16:
        {
            auto* out = grow (buffer, n);
            for (size_t i = 0; i < n; ++i)
                out[i] = (float) (juce::int16) (bytes[2 * i] | (bytes[2 * i + 1] << 8)) * (1.0f / 32768.0f);
            return out;
        }
        case SampleKind::Pcm24:
        {
            auto* out = grow (buffer, n);
            for (size_t i = 0; i < n; ++i)
            {
                const auto* b = bytes + 3 * i;
                // The three little-endian bytes fill the top of the word, putting their sign bit
                // at bit 31: 00 00 80 becomes 0x80000000, shifts down to -8388608 and gives -1.0.
                const auto raw = (juce::int32) ((juce::uint32) b[0] << 8 | (juce::uint32) b[1] << 16 | (juce::uint32) b[2] << 24);
                out[i] = (float) (raw >> 8) * (1.0f / 8388608.0f); // sign-extended from bit 23
            }
            return out;
        }
        case SampleKind::Pcm32:
        {
            auto* out = grow (buffer, n);
            for (size_t i = 0; i < n; ++i)
            {
                juce::int32 v;
                std::memcpy (&v, bytes + 4 * i, 4);
                out[i] = (float) ((double) v * (1.0 / 2147483648.0));
            }
            return out;
        }
        case SampleKind::Unsupported:
        default:
            return nullptr;
    }
}

void LoopbackCapture::captureLoop()
{
    {
        // Declared before the stream, so it is destroyed after it.
        LoopbackSystem::ThreadScope platformScope;
        auto stream = LoopbackSystem::open (deviceId);
        const auto format = stream != nullptr ? stream->mixFormat() : LoopbackMixFormat();
        const auto kind = classify (format);
        if (stream != nullptr && kind != SampleKind::Unsupported && format.channels > 0 && format.sampleRate > 0
            && stream->start())
        {
            std::vector<float> buffer;
            while (running.load())
            {
                stream->waitForData (eventWaitMs);
                drain (*stream, kind, format, buffer);
            }
        }
    }
    // Also reached when setup fails, so isRunning() turns false without a stop().
    running = false;
}

void LoopbackCapture::drain (LoopbackStream& stream, SampleKind kind, const LoopbackMixFormat& format, std::vector<float>& buffer)
{
    LoopbackStream::Packet packet;
    while (running.load() && stream.nextPacket (packet))
    {
        if (packet.frames > 0 && callback)
        {
            const size_t n = (size_t) packet.frames * (size_t) format.channels;
            if (packet.silent)
            {
                // A silent packet's data is not read; zeros of equal length keep the callback's
                // timeline unbroken.
                const std::vector<float> zeros (n, 0.0f);
                callback (zeros.data(), (int) packet.frames, format.channels, format.sampleRate);
            }
            else if (const float* samples = toFloats (kind, packet.data, n, buffer))
            {
                callback (samples, (int) packet.frames, format.channels, format.sampleRate);
            }
        }
        // Released only after the callback, because Float32 samples point straight into the
        // packet; empty packets are released too.
        stream.releasePacket (packet.frames);
    }
}
