#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** A render endpoint (loudspeaker or headphone output) whose sound can be captured. */
struct LoopbackDeviceInfo
{
    juce::String id;   // as the platform names it
    juce::String name; // friendly name, or the id when there is none
};

/** An endpoint's shared-mode mix format, in the fields of the Windows format description. */
struct LoopbackMixFormat
{
    int formatTag = 0;
    int extensionSize = 0;
    std::array<juce::uint8, 16> subFormat {};
    int bitsPerSample = 0;
    int channels = 0;
    double sampleRate = 0.0;
};

/** One endpoint opened for loopback capture; used by the capture thread alone. */
class LoopbackStream
{
public:
    struct Packet
    {
        const void* data = nullptr;
        juce::uint32 frames = 0;
        bool silent = false;
    };

    virtual ~LoopbackStream() = default;
    virtual LoopbackMixFormat mixFormat() const = 0;
    /** Starts capturing in the mix format; false when the platform refuses. */
    virtual bool start() = 0;
    /** Returns when captured sound waits or after timeoutMs. */
    virtual void waitForData (int timeoutMs) = 0;
    /** The next waiting packet; false when none waits or the call fails. */
    virtual bool nextPacket (Packet& packet) = 0;
    virtual void releasePacket (juce::uint32 frames) = 0;
};

/** The platform's audio endpoints: Windows Core Audio, PulseAudio (or PipeWire's) elsewhere. */
class LoopbackSystem
{
public:
    static juce::Array<LoopbackDeviceInfo> listRenderEndpoints();
    static juce::String defaultRenderEndpointId();
    static juce::String defaultCaptureEndpointName();

    /** Opens the endpoint for capture, not yet started; null when any step fails. */
    static std::unique_ptr<LoopbackStream> open (const juce::String& deviceId);

    /** What a thread needs around its use of the streams (COM on Windows). */
    class ThreadScope
    {
    public:
        ThreadScope();
        ~ThreadScope();

    private:
        bool initialised = false;
        JUCE_DECLARE_NON_COPYABLE (ThreadScope)
    };
};
