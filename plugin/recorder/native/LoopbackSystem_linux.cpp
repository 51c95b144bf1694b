// Loopback capture through the PulseAudio protocol (served by PulseAudio or PipeWire): a sink is
// a render endpoint, and its monitor source carries what it plays. Samples arrive as 32-bit
// floats in the sink's channel count and rate.
#include "../LoopbackSystem.h"

#include <pulse/pulseaudio.h>

#include <functional>

namespace
{
// Limits each single wait; connecting, querying a sink and starting a stream each get this time
// anew.
constexpr int connectTimeoutMs = 3000;

/** A client connection driven on the calling thread. */
class PulseConnection
{
public:
    // Any failure leaves ready false and whatever was created in place for the destructor to free.
    PulseConnection() : loop (pa_mainloop_new())
    {
        if (loop == nullptr)
            return;
        context = pa_context_new (pa_mainloop_get_api (loop), "Vintaro");
        // The null server name means the user's default server; the flag keeps the library from
        // starting one when none runs.
        if (context == nullptr || pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        ready = iterateUntil ([this] { return pa_context_get_state (context) == PA_CONTEXT_READY; },
                              [this] { return ! PA_CONTEXT_IS_GOOD (pa_context_get_state (context)); });
    }

    // The context uses the loop's API, so it has to go before the loop.
    ~PulseConnection()
    {
        if (context != nullptr)
        {
            pa_context_disconnect (context);
            pa_context_unref (context);
        }
        if (loop != nullptr)
            pa_mainloop_free (loop);
    }

    bool isReady() const { return ready; }
    pa_context* get() const { return context; }
    pa_mainloop* mainloop() const { return loop; }

    /** Runs the loop until done() or failed() holds, at most connectTimeoutMs. */
    bool iterateUntil (const std::function<bool()>& done, const std::function<bool()>& failed)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) connectTimeoutMs;
        // done is asked before failed, so a state already reached succeeds without running the
        // loop.
        while (! done())
        {
            if (failed() || juce::Time::getMillisecondCounter() > end)
                return false;
            // The poll waits at most 10000 microseconds, so the deadline is looked at again even
            // when the server stays silent.
            pa_mainloop_prepare (loop, 10000);
            pa_mainloop_poll (loop);
            pa_mainloop_dispatch (loop);
        }
        return true;
    }

    /** Waits for an operation to finish and drops it. */
    bool finish (pa_operation* operation)
    {
        // A null operation means the request could not be sent.
        if (operation == nullptr)
            return false;
        // Any state but running ends the wait, a cancelled operation included. True therefore does
        // not promise an answer; callers look at what their callback stored.
        const bool ok = iterateUntil ([operation] { return pa_operation_get_state (operation) != PA_OPERATION_RUNNING; },
                                      [this] { return ! PA_CONTEXT_IS_GOOD (pa_context_get_state (context)); });
        pa_operation_unref (operation);
        return ok;
    }

    // The default sink's name, or the default source's when sink is false; empty when the server
    // gives none. The callback captures nothing, as the C interface requires, and reaches query
    // through the user pointer while finish runs the loop on this thread.
    juce::String defaultName (bool sink)
    {
        struct Query { juce::String name; bool sink; } query { {}, sink };
        finish (pa_context_get_server_info (context, [] (pa_context*, const pa_server_info* info, void* user) {
            auto& q = *static_cast<Query*> (user);
            const char* name = info != nullptr ? (q.sink ? info->default_sink_name : info->default_source_name) : nullptr;
            q.name = juce::String (juce::CharPointer_UTF8 (name != nullptr ? name : ""));
        }, &query));
        return query.name;
    }

private:
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool ready = false;
};

struct SinkFormat
{
    bool found = false;
    pa_sample_spec spec {};
    juce::String monitor;
};

// The callback comes with the sink's data and then once more with eol set to mark the end. For an
// unknown sink only an error marker arrives, so found stays false.
SinkFormat sinkFormat (PulseConnection& pulse, const juce::String& sink)
{
    SinkFormat result;
    pulse.finish (pa_context_get_sink_info_by_name (pulse.get(), sink.toRawUTF8(), [] (pa_context*, const pa_sink_info* info, int eol, void* user) {
        if (eol != 0 || info == nullptr)
            return;
        auto& r = *static_cast<SinkFormat*> (user);
        r.found = true;
        r.spec = info->sample_spec;
        r.monitor = juce::String (juce::CharPointer_UTF8 (info->monitor_source_name != nullptr ? info->monitor_source_name : ""));
    }, &result));
    return result;
}

// Captures what one sink plays. open looks up the format and the monitor, start connects the
// stream, and then waitForData, nextPacket and releasePacket take turns. Events arrive only while
// one of these methods runs the loop, and a libpulse main loop has no locking of its own, so calls
// must not overlap.
class PulseLoopbackStream final : public LoopbackStream
{
public:
    bool open (const juce::String& sink)
    {
        if (! pulse.isReady())
            return false;
        format = sinkFormat (pulse, sink);
        // start records from the monitor by name and builds its sample format from these channels
        // and this rate, so none of them may be missing.
        return format.found && format.monitor.isNotEmpty() && format.spec.channels > 0 && format.spec.rate > 0;
    }

    ~PulseLoopbackStream() override
    {
        // This runs before the member pulse is destroyed, so the stream is released while its
        // context still exists.
        if (stream != nullptr)
        {
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
        }
    }

    LoopbackMixFormat mixFormat() const override
    {
        LoopbackMixFormat mix;
        mix.formatTag = 3; // IEEE float: the server converts to it
        mix.bitsPerSample = 32;
        mix.channels = format.spec.channels;
        mix.sampleRate = (double) format.spec.rate;
        return mix;
    }

    bool start() override
    {
        // Only the sample type differs from the sink's own format; channels and rate match what
        // mixFormat reports.
        const pa_sample_spec spec { PA_SAMPLE_FLOAT32LE, format.spec.rate, format.spec.channels };
        stream = pa_stream_new (pulse.get(), "Vintaro loopback", &spec, nullptr);
        if (stream == nullptr)
            return false;
        pa_buffer_attr attributes;
        attributes.maxlength = (uint32_t) -1;
        // At 48000 Hz with two float channels, 10 ms are 480 frames of 8 bytes, so 3840 bytes. The
        // fields set to -1 take the server's default, and those on the next line matter for
        // playback only.
        attributes.fragsize = (uint32_t) pa_usec_to_bytes (10000, &spec); // 10 ms packets
        attributes.tlength = attributes.prebuf = attributes.minreq = (uint32_t) -1;
        if (pa_stream_connect_record (stream, format.monitor.toRawUTF8(), &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            return false;
        // nextPacket divides by this to turn bytes into frames; two float channels make 8.
        frameBytes = pa_frame_size (&spec);
        return pulse.iterateUntil ([this] { return pa_stream_get_state (stream) == PA_STREAM_READY; },
                                   [this] { return ! PA_STREAM_IS_GOOD (pa_stream_get_state (stream)); });
    }

    void waitForData (int timeoutMs) override
    {
        // A server that went away leaves a failed stream whose calls all return at once:
        // waiting out the time keeps the capture thread from spinning.
        if (pa_stream_get_state (stream) != PA_STREAM_READY)
        {
            juce::Thread::sleep (timeoutMs);
            return;
        }
        // Sound already buffered needs no wait: polling first could sleep although a packet is
        // ready.
        const auto readable = pa_stream_readable_size (stream);
        if (readable > 0 && readable != (size_t) -1)
            return;
        // The timeout is in microseconds here. One turn of the loop may end early on an event that
        // brings no sound, so the caller has to ask nextPacket either way.
        pa_mainloop_prepare (pulse.mainloop(), timeoutMs * 1000);
        pa_mainloop_poll (pulse.mainloop());
        pa_mainloop_dispatch (pulse.mainloop());
    }

    // Peeking does not remove the fragment: its memory stays valid, and the same fragment comes
    // back, until releasePacket drops it. Each packet must be released before the next is asked
    // for.
    bool nextPacket (Packet& packet) override
    {
        const void* data = nullptr;
        size_t bytes = 0;
        const auto readable = pa_stream_readable_size (stream);
        if (readable == 0 || readable == (size_t) -1 || pa_stream_peek (stream, &data, &bytes) < 0 || bytes == 0)
            return false;
        // No data with a size is a hole in the stream: silence.
        packet = { data, (juce::uint32) (bytes / frameBytes), data == nullptr };
        // Noted for holes as well, since they too have to be dropped before the stream moves on.
        peekedBytes = bytes;
        return true;
    }

    // The frame count goes unused because PulseAudio drops a peeked fragment whole. Without a peek
    // the drop would be an error, hence the test and the reset to zero.
    void releasePacket (juce::uint32) override
    {
        if (peekedBytes > 0)
            pa_stream_drop (stream);
        peekedBytes = 0;
    }

private:
    PulseConnection pulse;
    SinkFormat format;
    pa_stream* stream = nullptr;
    size_t frameBytes = 1;
    size_t peekedBytes = 0;
};
} // namespace

// Nothing has to be set up or undone for a thread with PulseAudio.
LoopbackSystem::ThreadScope::ThreadScope() = default;
LoopbackSystem::ThreadScope::~ThreadScope() = default;

// Lists the sinks over a connection of its own, one callback for each; empty when no server
// answers.
juce::Array<LoopbackDeviceInfo> LoopbackSystem::listRenderEndpoints()
{
    juce::Array<LoopbackDeviceInfo> result;
    PulseConnection pulse;
    if (! pulse.isReady())
        return result;
    pulse.finish (pa_context_get_sink_info_list (pulse.get(), [] (pa_context*, const pa_sink_info* info, int eol, void* user) {
        // The name serves as the id that open looks up later, so a sink without one is left out. A
        // missing description is replaced by the id below.
        if (eol != 0 || info == nullptr || info->name == nullptr || *info->name == 0)
            return;
        const juce::String id (juce::CharPointer_UTF8 (info->name));
        const juce::String name (juce::CharPointer_UTF8 (info->description != nullptr ? info->description : ""));
        static_cast<juce::Array<LoopbackDeviceInfo>*> (user)->add ({ id, name.isNotEmpty() ? name : id });
    }, &result));
    return result;
}

juce::String LoopbackSystem::defaultRenderEndpointId()
{
    PulseConnection pulse;
    return pulse.isReady() ? pulse.defaultName (true) : juce::String();
}

// Takes two queries: the server gives only the default source's name, and the source itself then
// gives the description returned here. This is text for people, unlike the id from
// defaultRenderEndpointId.
juce::String LoopbackSystem::defaultCaptureEndpointName()
{
    PulseConnection pulse;
    if (! pulse.isReady())
        return {};
    const auto source = pulse.defaultName (false);
    juce::String description;
    pulse.finish (pa_context_get_source_info_by_name (pulse.get(), source.toRawUTF8(), [] (pa_context*, const pa_source_info* info, int eol, void* user) {
        if (eol == 0 && info != nullptr && info->description != nullptr)
            *static_cast<juce::String*> (user) = juce::String (juce::CharPointer_UTF8 (info->description));
    }, &description));
    return description;
}

// The stream comes back with its format known but not yet recording; start has to succeed before
// packets are asked for. Null when the server or the sink cannot be reached.
std::unique_ptr<LoopbackStream> LoopbackSystem::open (const juce::String& deviceId)
{
    auto stream = std::make_unique<PulseLoopbackStream>();
    if (! stream->open (deviceId))
        return nullptr;
    return stream;
}
