#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

/** The block a sandboxed slot shares with its sandbox process: one request and one reply at
    a time, numbered. The host fills the request area of the number's parity (its fields, MIDI
    and input), then raises requestSeq; the sandbox processes, fills the reply part and the
    output, then sets replySeq to the request's number. Two request areas let a sandbox that
    is late read request n while the host writes n + 1; it reads n only while requestSeq is
    still n afterwards (the host writes n + 2 into the same area only after raising the number
    to n + 1), and drops it otherwise. Neither side trusts what the other wrote: sizes are the
    reader's own, counts are clamped, MIDI is parsed with bounds, a reply with another number
    is ignored.

    Both programs map the same bytes, so the layout is fixed: plain fields and lock-free
    32-bit atomics, no pointers. */
namespace SandboxBlock
{
constexpr std::uint32_t magic = 0x56534231; // "VSB1"
constexpr std::uint32_t version = 4;
constexpr int maxChannels = 8;
/** Longer host blocks are sent in pieces of this size. */
constexpr int maxSamples = 8192;
constexpr int midiBytes = 32 * 1024;

/** Request flags. */
enum : std::uint32_t
{
    offline = 1u << 0,
    hasPosition = 1u << 1,
    playing = 1u << 2,
    recording = 1u << 3,
    looping = 1u << 4,
    hasBpm = 1u << 5,
    hasPpq = 1u << 6,
    hasTimeSignature = 1u << 7,
    hasTimeInSamples = 1u << 8,
    hasTimeInSeconds = 1u << 9,
    hasBarStart = 1u << 10,
    hasLoopPoints = 1u << 11
};

/** Reply flags: processed, or passed over because the plug-in was being prepared. */
enum : std::uint32_t
{
    replyProcessed = 1u << 0,
    replySkipped = 1u << 1
};

struct Transport
{
    double bpm;
    double ppqPosition;
    double ppqBarStart;
    double timeInSeconds;
    std::int64_t timeInSamples;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    double loopStartPpq;
    double loopEndPpq;
};

struct Header
{
    std::uint32_t magic;
    std::uint32_t version;
    std::atomic<std::uint32_t> requestSeq; ///< written by the host; the sandbox waits on it
    std::atomic<std::uint32_t> replySeq;   ///< written by the sandbox; the host waits on it
    std::atomic<std::uint32_t> heartbeat;  ///< raised by the sandbox's audio thread while idle
    std::atomic<std::uint32_t> messageBeat; ///< raised by the sandbox's message thread while it runs its loop

    // Reply: written by the sandbox before replySeq.
    std::uint32_t replyFlags;
    std::uint32_t midiOutBytes;
};

/** One request: written by the host before requestSeq. */
struct Request
{
    std::int32_t numSamples;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::uint32_t flags;
    std::uint32_t midiInBytes;
    Transport transport;
    std::uint8_t midiIn[midiBytes];
    float input[maxChannels][maxSamples];
};

struct Layout
{
    Header header;
    Request requests[2];
    std::uint8_t midiOut[midiBytes];
    float output[maxChannels][maxSamples];

    /** The area that carries request number seq. */
    Request& requestFor (std::uint32_t seq) noexcept { return requests[seq & 1u]; }
};

constexpr std::size_t totalBytes = sizeof (Layout);

static_assert (std::atomic<std::uint32_t>::is_always_lock_free, "the block's counters must work across processes");
static_assert (sizeof (std::atomic<std::uint32_t>) == 4, "the block's counters are 32-bit words");

/** MIDI in the block: per event its sample position (int32, little-endian as both sides
    are), its size (uint16) and its bytes. */
constexpr int midiEventHeaderBytes = 6;
} // namespace SandboxBlock
