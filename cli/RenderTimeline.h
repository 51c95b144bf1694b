#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Where a render's samples fall. The chain is fed the input and then silence for its latency
    and the tail; the first latency samples it gives back are dropped, so the file lines up with
    the input and keeps what the chain makes after it. A ramp request is made at the chain's
    sample where its effect reaches the file at the request's own time, and the block before it
    ends there, so requests land to the sample. Main thread. */
class RenderTimeline
{
public:
    struct Request
    {
        juce::int64 at; // the chain's sample
        int slot;
        bool engage;
    };

    /** requests: in any order; those at the same sample keep the order given. */
    RenderTimeline (juce::int64 inputLength, int latency, juce::int64 tail, std::vector<Request> requests);

    juce::int64 getChainLength() const noexcept { return inputLength + latency + tail; }
    juce::int64 getFileLength() const noexcept { return inputLength + tail; }

    /** The length of the block that starts at start: at most maxBlock, ending at the next
        request still to be made or at the chain's end (0 there). */
    int blockAt (juce::int64 start, int maxBlock) const;
    /** The requests to make before the block that starts at start, each once. */
    std::vector<Request> takeDue (juce::int64 start);

    struct Part
    {
        int offset = 0, length = 0;
    };
    /** Of the block [start, start + n) the chain gave back, the part that goes into the file. */
    Part keptPart (juce::int64 start, int n) const;

private:
    juce::int64 inputLength, tail;
    int latency;
    std::vector<Request> requests;
    size_t nextRequest = 0;
};
