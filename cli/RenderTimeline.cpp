/*
 * Cuts an offline render into blocks that break at ramp requests, and maps each returned block to
 * its span in the file. blockAt only looks ahead from nextRequest; takeDue alone moves it on, so
 * block starts must never go backwards.
 */
#include "RenderTimeline.h"

RenderTimeline::RenderTimeline (juce::int64 length, int latencySamples, juce::int64 tailSamples, std::vector<Request> toMake)
    : inputLength (length), tail (tailSamples), latency (latencySamples), requests (std::move (toMake))
{
    std::stable_sort (requests.begin(), requests.end(), [] (const Request& a, const Request& b) { return a.at < b.at; });
}

int RenderTimeline::blockAt (juce::int64 start, int maxBlock) const
{
    auto end = juce::jmin (start + maxBlock, getChainLength());
    // Requests at or before start are passed over, so one that is due cannot give an empty block.
    for (auto i = nextRequest; i < requests.size(); ++i)
        if (requests[i].at > start)
        {
            end = juce::jmin (end, requests[i].at);
            break;
        }
    return (int) juce::jmax ((juce::int64) 0, end - start);
}

std::vector<RenderTimeline::Request> RenderTimeline::takeDue (juce::int64 start)
{
    std::vector<Request> due;
    while (nextRequest < requests.size() && requests[nextRequest].at <= start)
        due.push_back (requests[nextRequest++]);
    return due;
}

RenderTimeline::Part RenderTimeline::keptPart (juce::int64 start, int n) const
{
    // The chain's sample s is the file's sample s - latency.
    const auto from = juce::jmax (start, (juce::int64) latency);
    // With latency 100, block [0, 512) keeps samples 100 to 511: offset 100, length 412.
    const auto to = juce::jmin (start + n, latency + getFileLength());
    if (to <= from)
        return {};
    return { (int) (from - start), (int) (to - from) };
}
