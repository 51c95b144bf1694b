#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The chain's latency as the host is told it. The framework passes a new latency to the host
    as a restart of the component, made on its message thread; where that thread is not the
    host's (Linux before the host lends its run loop) the notice waits until it is, since the
    host must learn the latency to compensate it, however late.

    Threads: report on any thread; flush on the message thread. */
class HostLatency
{
public:
    /** Made where the host creates the plug-in: on its UI thread, which may be the message
        thread already (it is on Windows), so a latency from the host's other threads is told
        at once from the start. */
    explicit HostLatency (juce::AudioProcessor& owner);

    /** The chain's latency now: told at once where the host takes it on its own thread. */
    void report (int samples);
    /** A latency that waited is told once the message thread is the host's. */
    void flush();

private:
    juce::AudioProcessor& processor;
    std::atomic<int> waiting { none };
    static constexpr int none = -1;

    JUCE_DECLARE_NON_COPYABLE (HostLatency)
};
