#pragma once

#include "LambdaThread.h"
#include "LoopbackSystem.h"

#include <atomic>
#include <vector>

/** The sample format of an endpoint's mix format. */
enum class SampleKind { Unsupported = 0, Float32 = 1, Pcm16 = 2, Pcm24 = 3, Pcm32 = 4 };

/** Interleaved float samples, frames, channels and sample rate; called on the capture thread. */
using AudioCallbackFn = std::function<void (const float* samples, int frames, int channels, double sampleRate)>;

/** Records what a render endpoint plays on its own thread ("WasapiLoopback") and hands every
    packet, as interleaved floats, to a callback. */
class LoopbackCapture
{
public:
    LoopbackCapture() = default;
    ~LoopbackCapture();

    /** Message thread: stops a previous capture, then captures deviceId; false (and no
        thread) for an empty id or callback. A setup that fails delivers nothing. */
    bool start (juce::String deviceId, AudioCallbackFn callback);
    void stop();
    bool isRunning() const noexcept { return running.load(); }

    static juce::Array<LoopbackDeviceInfo> listLoopbackDevices() { return LoopbackSystem::listRenderEndpoints(); }
    static juce::String defaultRenderEndpointId() { return LoopbackSystem::defaultRenderEndpointId(); }
    static juce::String defaultCaptureEndpointName() { return LoopbackSystem::defaultCaptureEndpointName(); }

    static SampleKind classify (const LoopbackMixFormat& format);
    /** numSamples samples of kind as floats: the data itself for Float32, else converted into
        buffer (grown when too small). */
    static const float* toFloats (SampleKind kind, const void* data, size_t numSamples, std::vector<float>& buffer);

private:
    AudioCallbackFn callback;
    juce::String deviceId;
    std::unique_ptr<LambdaThread> thread;
    std::atomic<bool> running { false };

    void captureLoop();
    void drain (LoopbackStream& stream, SampleKind kind, const LoopbackMixFormat& format, std::vector<float>& buffer);
};
