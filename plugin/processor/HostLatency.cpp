#include "HostLatency.h"

#include "HostThread.h"

void HostLatency::report (int samples)
{
    if (! HostThread::messageThreadIsHosts())
    {
        waiting = samples;
        return;
    }
    waiting = none;
    processor.setLatencySamples (samples);
}

void HostLatency::flush()
{
    if (waiting.load() != none && HostThread::messageThreadIsHosts())
        if (const int samples = waiting.exchange (none); samples != none)
            processor.setLatencySamples (samples);
}
