/*
 * A latency goes straight to the processor or is parked in waiting, newest only, until flush.
 */
#include "HostLatency.h"

#include "HostThread.h"

HostLatency::HostLatency (juce::AudioProcessor& owner) : processor (owner)
{
    HostThread::isHostsUiThread();
}

void HostLatency::report (int samples)
{
    if (! HostThread::messageThreadIsHosts())
    {
        waiting = samples;
        return;
    }
    // Otherwise the next flush would replace this latency with an older parked one.
    waiting = none;
    processor.setLatencySamples (samples);
}

void HostLatency::flush()
{
    if (waiting.load() != none && HostThread::messageThreadIsHosts())
        if (const int samples = waiting.exchange (none); samples != none)
            processor.setLatencySamples (samples);
}
