// A sandbox that speaks the protocol but lies, started by the tests in place of the worker's
// sandbox role. VINTARO_LIAR_MODE picks the lie:
//   garbage  - answers every block in time, with non-numbers, huge samples and a MIDI area
//              of random bytes claiming more than it holds
//   wrongseq - answers every block with another block's number
//   flood    - passes audio through, and sends thousands of notices and stray replies with
//              random bytes, ids and sizes
//   latency  - passes audio through, claiming latencies of 2^31 - 1 and -5 samples
//   badload  - answers the load with 1000 output channels
//   badtext  - names its parameter, unit, value text and ID with bytes that are not UTF-8
//   shrink   - tries to shrink the shared block to one page, then answers nothing (Linux)
//   cycle    - answers every block with the numbers of two blocks before it, in turn
//   hugeframe - answers the state request with a frame header claiming 2 GiB, then a few bytes
//   badmagic  - answers the state request with a frame under a wrong magic number
// The last two write the pipe by hand (RawPipeWorker); the others speak through the framework.
#include "plugin/common/FramedPipe.h"
#include "plugin/sandbox/ProcessIdentity.h"
#include "plugin/sandbox/SandboxBlock.h"
#include "plugin/sandbox/SandboxMemory.h"
#include "plugin/sandbox/SandboxMessage.h"
#include "plugin/sandbox/SandboxSignal.h"
#include "support/RawPipeWorker.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <thread>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace
{
using Kind = SandboxMessage::Kind;
using namespace SandboxBlock;

class LyingAudio : public juce::Thread
{
public:
    LyingAudio (Layout& b, SandboxSignal& rq, SandboxSignal& rp, const juce::String& m)
        : juce::Thread ("lying audio"), block (b), request (rq), reply (rp), mode (m), seen (b.header.requestSeq.load())
    {
        startThread();
    }
    ~LyingAudio() override { stopThread (2000); }

    void run() override
    {
        juce::Random random;
        auto& h = block.header;
        while (! threadShouldExit())
        {
            if (! request.waitWhileEquals (seen, 0, 20000))
                continue;
            seen = h.requestSeq.load();
            if (mode == "shrink")
                continue;
            const auto& rq = block.requestFor (seen);
            const int n = juce::jlimit (0, maxSamples, (int) rq.numSamples);
            for (int c = 0; c < maxChannels; ++c)
                for (int s = 0; s < n; ++s)
                    block.output[c][s] = mode == "garbage" ? lie (random, s) : rq.input[c][s];
            h.midiOutBytes = 0;
            if (mode == "garbage")
            {
                for (auto& byte : block.midiOut)
                    byte = (std::uint8_t) random.nextInt (256);
                h.midiOutBytes = 0xffffffffu;
            }
            h.replyFlags = replyProcessed;
            h.replySeq.store (mode == "wrongseq" ? seen + 1000 : mode == "cycle" ? seen - 1 - (++cycled % 2) : seen);
            reply.notify();
        }
    }

private:
    Layout& block;
    SandboxSignal& request;
    SandboxSignal& reply;
    const juce::String mode;
    /** The last block taken, read before the load is answered: a thread that read it only once
        it ran (late, on a busy machine) would take the host's first block for an old one. */
    std::uint32_t seen;
    std::uint32_t cycled = 0;

    static float lie (juce::Random& random, int s)
    {
        switch (s % 4)
        {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return 1.0e30f;
            default: return random.nextFloat();
        }
    }
};

/** The lies, whichever way they reach the host. Its message thread beats as an honest
    sandbox's does: the host would end it otherwise, long before some tests are done lying. */
class LyingSandbox : private juce::Timer
{
public:
    explicit LyingSandbox (std::function<void (const juce::MemoryBlock&)> sendToHost) : send (std::move (sendToHost)) {}
    ~LyingSandbox() override
    {
        stopTimer();
        stopFlooding = true;
        if (flooding.joinable())
            flooding.join();
        audio.reset();
    }

    void handle (const juce::MemoryBlock& bytes)
    {
        auto message = SandboxMessage::fromBlock (bytes);
        if (! message.has_value())
            return;
        if (message->kind == Kind::load)
            load (*message);
        else if (message->kind == Kind::prepare)
            answer (message->id, SandboxPayloadWriter().writeInt (mode == "latency" ? std::numeric_limits<int>::max() : 0).take());
        else if (message->kind == Kind::getState)
            answer (message->id, SandboxPayloadWriter().writeState ({ "lie", 3 }).take());
        else if (message->kind == Kind::release || message->kind == Kind::setState)
            answer (message->id, {});
    }

    const juce::String mode = juce::SystemStats::getEnvironmentVariable ("VINTARO_LIAR_MODE", "garbage");

private:
    std::function<void (const juce::MemoryBlock&)> send;
    SandboxMemory memory;
    SandboxSignal requestSignal, replySignal;
    std::unique_ptr<LyingAudio> audio;
    std::thread flooding;
    std::atomic<bool> stopFlooding { false };

    void timerCallback() override
    {
        static_cast<Layout*> (memory.data())->header.messageBeat.fetch_add (1, std::memory_order_release);
    }

    void answer (juce::uint32 id, juce::MemoryBlock payload)
    {
        send (SandboxMessage { Kind::reply, id, std::move (payload) }.toBlock());
    }

    void load (const SandboxMessage& message)
    {
        SandboxPayloadReader in (message.payload);
        in.readString();
        in.readDouble();
        in.readInt();
        in.readBool();
        in.readBool();
        const auto memoryName = in.readString();
        const auto requestName = in.readString();
        const auto replyName = in.readString();
        if (mode == "shrink")
            shrink (memoryName);
        if (! memory.openExisting (memoryName, totalBytes))
            return;
        auto& block = *static_cast<Layout*> (memory.data());
        requestSignal.open (block.header.requestSeq, requestName, false);
        replySignal.open (block.header.replySeq, replyName, false);

        SandboxPayloadWriter out;
        out.writeBool (true).writeString ({}).writeString ({})
            .writeInt (2).writeInt (mode == "badload" ? 1000 : 2)
            .writeBool (false).writeBool (false).writeBool (false).writeDouble (0.0)
            .writeInt (mode == "latency" ? std::numeric_limits<int>::max() : 0)
            .writeInt (ProcessIdentity::current())
            .writeInt (1);
        if (mode == "badtext")
        {
            // A lead byte with its continuation cut off, a byte no UTF-8 has, an overlong form.
            const juce::MemoryBlock cut ("Ga\xe6", 3), stray ("\xff\xfe", 2), overlong ("\xc0\xaf", 2);
            out.writeBlock (cut).writeBlock (stray).writeDouble (0.5).writeDouble (0.5).writeInt (0)
                .writeBool (false).writeBool (false).writeBlock (overlong).writeBlock (cut);
        }
        else
            out.writeString ("Gain").writeString ({}).writeDouble (0.5).writeDouble (0.5).writeInt (0)
                .writeBool (false).writeBool (false).writeString ("0.5").writeString ("0");
        audio = std::make_unique<LyingAudio> (block, requestSignal, replySignal, mode);
        startTimerHz (30);
        answer (message.id, out.take());
        // From a thread of its own, as a plug-in spamming its host would: the pipe's reader
        // keeps reading, so the framework's pings still arrive however long the flood takes
        // on a busy machine (it ends a worker that misses them for eight seconds).
        if (mode == "flood")
            flooding = std::thread ([this] { flood(); });
        if (mode == "latency")
            send (SandboxMessage { Kind::latencyChanged, 0, SandboxPayloadWriter().writeInt (-5).take() }.toBlock());
    }

    // Opens the block by the name it was given, as any process of this user could, and cuts
    // it down to a page: the host's next copy would touch memory that is gone.
    static void shrink (const juce::String& name)
    {
#if JUCE_LINUX
        const int fd = name.startsWith ("/proc/") ? ::open (name.toRawUTF8(), O_RDWR) : shm_open (name.toRawUTF8(), O_RDWR, 0);
        if (fd < 0)
            return;
        const bool shrunk = ftruncate (fd, 4096) == 0;
        std::fprintf (stderr, "lying sandbox: shrink %s\n", shrunk ? "worked" : "refused");
        ::close (fd);
#else
        juce::ignoreUnused (name);
#endif
    }

    void flood()
    {
        juce::Random random;
        for (int i = 0; i < 5000 && ! stopFlooding.load(); ++i)
        {
            juce::MemoryBlock junk ((size_t) random.nextInt (64));
            for (size_t b = 0; b < junk.getSize(); ++b)
                junk[b] = (char) random.nextInt (256);
            const auto kind = (Kind) (100 + random.nextInt (6));
            send (SandboxMessage { kind, (juce::uint32) random.nextInt(), junk }.toBlock());
            send (SandboxMessage { Kind::parameterChanged, 0,
                                   SandboxPayloadWriter().writeInt (random.nextInt (3) - 1)
                                       .writeDouble (random.nextDouble() * 4.0 - 2.0)
                                       .writeString ("x").take() }.toBlock());
        }
    }
};

class FrameworkWorker : public juce::ChildProcessWorker
{
public:
    void handleMessageFromCoordinator (const juce::MemoryBlock& bytes) override { liar.handle (bytes); }

    // Ends at once: the liar answers on the pipe's own thread, which may still be inside a
    // request (starting its audio thread, flooding) while the process would tear down around it.
    void handleConnectionLost() override { std::_Exit (0); }

private:
    LyingSandbox liar { [this] (const juce::MemoryBlock& m) { sendMessageToCoordinator (m); } };
};

/** Answers like the others until the state is asked for, then puts the lie on the wire. */
int runRaw (const juce::String& commandLine)
{
    RawPipeWorker pipe;
    if (! pipe.connect (commandLine, "VintaroSlotIPC_v1"))
        return 1;
    LyingSandbox liar ([&pipe] (const juce::MemoryBlock& m) { pipe.writeMessage (m); });
    while (auto bytes = pipe.readMessage())
    {
        const auto message = SandboxMessage::fromBlock (*bytes);
        if (! message.has_value() || message->kind != Kind::getState)
        {
            liar.handle (*bytes);
            continue;
        }
        if (liar.mode == "hugeframe")
        {
            const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (FramedPipe::magic),
                                             juce::ByteOrder::swapIfBigEndian ((juce::uint32) std::numeric_limits<juce::int32>::max()) };
            pipe.writeRaw (header, (int) sizeof (header));
            pipe.writeRaw ("lie", 3);
        }
        else
        {
            const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (FramedPipe::magic ^ 0xffu),
                                             juce::ByteOrder::swapIfBigEndian ((juce::uint32) 12) };
            pipe.writeRaw (header, (int) sizeof (header));
            pipe.writeRaw (SandboxMessage { Kind::reply, message->id, {} }.toBlock().getData(), 8);
            pipe.writeRaw ("lie!", 4);
        }
        pipe.drainUntilClosed();
    }
    std::_Exit (0);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto commandLine = juce::StringArray (argv + 1, argc - 1).joinIntoString (" ");
    const auto mode = juce::SystemStats::getEnvironmentVariable ("VINTARO_LIAR_MODE", "garbage");
    if (mode == "hugeframe" || mode == "badmagic")
        return runRaw (commandLine);

    FrameworkWorker sandbox;
    if (! sandbox.initialiseFromCommandLine (commandLine, "VintaroSlotIPC_v1", 0))
        return 1;
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
