#include "SandboxSession.h"

#include "ProcessIdentity.h"
#include "SandboxBlockCodec.h"
#include "SandboxWaitBudget.h"
#include "SandboxWaitScope.h"

#include <chrono>
#include <cmath>
#include <cstring>

using Kind = SandboxMessage::Kind;
using namespace SandboxBlock;

namespace
{
constexpr const char* workerId = "VintaroSlotIPC_v1";

juce::String freshBaseName()
{
    static std::atomic<int> counter { 0 };
    return "Vintaro_Sbx_" + juce::String (ProcessIdentity::current()) + "_" + juce::String (++counter) + "_"
         + juce::String::toHexString ((juce::int64) juce::Random().nextInt64()).substring (0, 8);
}

/** Copies numSamples from source to destination and tells whether each was finite and within
    plausible bounds, in one pass over what the sandbox wrote. The magnitude bits of a float
    order like the floats themselves, and those of an infinity or a NaN lie above any bound, so
    the check is one integer comparison, which the compiler does 4 samples at a time. */
bool copyIfPlausible (float* destination, const float* source, int numSamples, float bound) noexcept
{
    std::int32_t boundBits;
    std::memcpy (&boundBits, &bound, sizeof (boundBits));
    constexpr int lanes = 8;
    std::int32_t outside[lanes] = {};
    int s = 0;
    for (; s + lanes <= numSamples; s += lanes)
    {
        std::int32_t bits[lanes];
        std::memcpy (bits, source + s, sizeof (bits));
        std::memcpy (destination + s, bits, sizeof (bits));
        for (int k = 0; k < lanes; ++k)
            outside[k] |= (bits[k] & 0x7fffffff) > boundBits ? 1 : 0;
    }
    std::int32_t any = 0;
    for (int k = 0; k < lanes; ++k)
        any |= outside[k];
    for (; s < numSamples; ++s)
    {
        std::int32_t bits;
        std::memcpy (&bits, source + s, sizeof (bits));
        destination[s] = source[s];
        any |= (bits & 0x7fffffff) > boundBits ? 1 : 0;
    }
    return any == 0;
}
} // namespace

/** Declares the session down when its process ends, when a block stays unanswered too long
    while the host keeps sending (a plug-in stuck in processing), or when the sandbox's message
    thread stops beating (a plug-in stuck in loading, preparing, a state or its own work). */
class SandboxSession::Watchdog : public juce::Thread
{
public:
    explicit Watchdog (SandboxSession& s) : juce::Thread ("Vintaro sandbox watchdog"), session (s) { startThread(); }
    ~Watchdog() override { stopThread (2000); }

    void run() override
    {
        std::uint32_t lastReply = session.block->header.replySeq.load();
        std::uint32_t lastBeat = session.block->header.messageBeat.load();
        auto lastProgressMs = juce::Time::getMillisecondCounter(), lastBeatMs = lastProgressMs;
        while (! threadShouldExit() && ! session.isDown())
        {
            wait (20);
            const auto now = juce::Time::getMillisecondCounter();
            if (const auto beat = session.block->header.messageBeat.load (std::memory_order_acquire); beat != lastBeat)
            {
                lastBeat = beat;
                lastBeatMs = now;
            }
            const auto reply = session.block->header.replySeq.load (std::memory_order_acquire);
            const auto sent = session.sentSeq.load (std::memory_order_acquire);
            // Progress is an answer to a block sent after the last one answered: a number the
            // host never sent, or one moving back among old ones (a sandbox that lies), is none.
            // Offline the host waits for each block, so only the awaited answer counts.
            const auto behind = (std::int32_t) (sent - reply);
            const auto forward = (std::int32_t) (reply - lastReply);
            const bool offline = session.offlineMode.load();
            if (reply == sent || (! offline && forward > 0 && behind >= 0))
            {
                lastReply = reply;
                lastProgressMs = now;
            }
            const auto limit = (juce::uint32) (offline ? offlineHangTimeoutMs : hangTimeoutMs);
            // Asked by id: the pipe's ping thread is the one that asks the process object (and
            // notices a sandbox that ends before it has named itself).
            const int pid = session.processId.load();
            if ((pid != 0 && ! ProcessIdentity::isRunning (pid)) || now - lastProgressMs > limit
                || now - lastBeatMs > (juce::uint32) messageHangTimeoutMs)
            {
                session.markDown();
                return;
            }
        }
    }

private:
    SandboxSession& session;
};

void SandboxSession::setListener (Listener* newListener)
{
    listener = newListener;
    if (newListener != nullptr && downReported.load() && down.load())
        newListener->sandboxDown();
}

SandboxSession::~SandboxSession()
{
    // Going away on purpose is not a crash: nothing is reported from here on.
    const bool alreadyEnded = downReported.exchange (true);
    listener = nullptr;
    watchdog.reset();
    if (connection != nullptr)
    {
        connection->stop (alreadyEnded);
        connection.reset();
    }
    // A sandbox told to quit has gone within moments; one stuck in its plug-in is ended (one
    // known to be behind at once: nobody waits for a hung sandbox).
    for (int i = 0; i < 30 && child.isRunning() && ! isBehind(); ++i)
        juce::Thread::sleep (10);
    if (child.isRunning())
        child.kill();
    child.waitForProcessToFinish (2000);
}

std::unique_ptr<SandboxSession> SandboxSession::start (const juce::File& program, const juce::PluginDescription& description,
                                                       const PluginLoader::Settings& settings, LoadedPlugin& loaded,
                                                       juce::String& error)
{
    auto session = launch (program, error);
    if (session == nullptr || ! session->load (description, settings, loaded, error))
        return nullptr;
    return session;
}

std::unique_ptr<SandboxSession> SandboxSession::launch (const juce::File& program, juce::String& error)
{
    std::unique_ptr<SandboxSession> session (new SandboxSession());
    if (! session->createBlock())
    {
        error = "shared block unavailable";
        return nullptr;
    }
    if (! session->startProgram (program, error))
        return nullptr;
    // Watching from the start: a plug-in may hang while it loads.
    session->watchdog = std::make_unique<Watchdog> (*session);
    return session;
}

bool SandboxSession::load (const juce::PluginDescription& description, const PluginLoader::Settings& settings,
                           LoadedPlugin& loaded, juce::String& error)
{
    offlineMode = settings.nonRealtime;
    SandboxPayloadWriter out;
    out.writeString (description.createXml()->toString())
        .writeDouble (settings.sampleRate)
        .writeInt (juce::jlimit (1, maxSamples, settings.blockSize))
        .writeBool (settings.monoProcessing)
        .writeBool (settings.nonRealtime)
        .writeString (memory.getPeerName())
        .writeString (requestSignalName)
        .writeString (replySignalName);
    const auto answer = request (Kind::load, out.take(), SandboxWaitScope::allowedWaitMs());
    if (! answer.has_value())
    {
        error = isDown() ? "sandbox ended while loading" : "sandbox did not answer";
        return false;
    }

    SandboxPayloadReader in (*answer);
    const bool ok = in.readBool();
    error = in.readString();
    if (! in.ok() || ! ok)
    {
        if (error.isEmpty() || ! in.ok())
            error = "sandbox refused the plug-in";
        return false;
    }
    if (! readLoaded (in, loaded))
    {
        error = "sandbox answered nonsense";
        return false;
    }
    // The id is the sandbox's word: it must name a child of this process before anything acts on it.
    if (! ProcessIdentity::isChildOfThisProcess (loaded.processId))
    {
        error = "sandbox named a process that is not its own";
        return false;
    }
    processId = loaded.processId;
    pluginChannels = juce::jmax (loaded.numInputs, loaded.numOutputs);
    // Both processes have the block mapped: nothing else may open it from here on.
    memory.unlinkName();
    ProcessIdentity::tieToThisProcess (loaded.processId);
    return true;
}

bool SandboxSession::createBlock()
{
    const auto base = freshBaseName();
    memoryName = SandboxMemory::platformName (base);
    requestSignalName = SandboxSignal::platformName (base + "_rq");
    replySignalName = SandboxSignal::platformName (base + "_rp");
    if (! memory.create (memoryName, totalBytes))
        return false;
    block = static_cast<Layout*> (memory.data());
    block->header.magic = magic;
    block->header.version = version;

    return requestSignal.open (block->header.requestSeq, requestSignalName, true)
        && replySignal.open (block->header.replySeq, replySignalName, true);
}

bool SandboxSession::startProgram (const juce::File& program, juce::String& error)
{
    const auto pipeName = pipeFolder.isValid() ? pipeFolder.makePipeName() : juce::String();
    if (pipeName.isEmpty() || ! program.existsAsFile())
    {
        error = pipeName.isEmpty() ? "no private pipe" : "sandbox program missing: " + program.getFullPathName();
        return false;
    }
    if (! child.start (juce::StringArray { program.getFullPathName(), "--" + juce::String (workerId) + ":" + pipeName,
                                           "--slot-host", juce::String (ProcessIdentity::current()) },
                       0))
    {
        error = "sandbox program did not start";
        return false;
    }
    connection = std::make_unique<WorkerConnection> (
        child, pipeName, startTimeoutMs, SandboxMessage::maxBytes, [this] (const juce::MemoryBlock& m) { handleMessage (m); },
        [this] { markDown(); });
    if (! connection->isConnected())
    {
        error = "sandbox did not connect";
        child.kill();
        return false;
    }
    connection->start();
    return true;
}

bool SandboxSession::readLoaded (SandboxPayloadReader& in, LoadedPlugin& p)
{
    p.notice = in.readString();
    p.numInputs = in.readInt();
    p.numOutputs = in.readInt();
    p.hasEditor = in.readBool();
    p.acceptsMidi = in.readBool();
    p.producesMidi = in.readBool();
    p.tailSeconds = in.readDouble();
    p.latency = in.readInt();
    p.processId = in.readInt();
    const int count = in.readInt (-1);
    if (! in.ok() || count < 0 || count > 100000 || ! juce::isPositiveAndNotGreaterThan (p.numInputs, maxChannels)
        || ! juce::isPositiveAndNotGreaterThan (p.numOutputs, maxChannels) || p.numOutputs == 0)
        return false;
    for (int i = 0; i < count && in.ok(); ++i)
    {
        ParameterInfo info;
        info.name = in.readString();
        info.label = in.readString();
        info.defaultValue = juce::jlimit (0.0f, 1.0f, (float) in.readDouble());
        info.value = juce::jlimit (0.0f, 1.0f, (float) in.readDouble());
        info.numSteps = in.readInt();
        info.discrete = in.readBool();
        info.boolean = in.readBool();
        info.text = in.readString();
        info.id = in.readString().substring (0, 256);
        if (info.id.isEmpty())
            info.id = juce::String (i);
        p.parameters.push_back (info);
    }
    return in.ok();
}

//============================================================================== control pipe
std::optional<juce::MemoryBlock> SandboxSession::request (Kind kind, juce::MemoryBlock payload, int waitMs, LateHandler onLate)
{
    if (isDown() || connection == nullptr)
        return std::nullopt;

    auto pending = std::make_shared<PendingReply>();
    juce::uint32 id;
    {
        const std::lock_guard<std::mutex> lock (replyLock);
        id = nextRequestId++;
        pendingReplies[id] = pending;
    }
    // Behind with an earlier request, the sandbox answers this one only after that one.
    const bool behind = isBehind();
    if (! connection->sendMessage (SandboxMessage { kind, id, std::move (payload) }.toBlock()))
    {
        const std::lock_guard<std::mutex> lock (replyLock);
        pendingReplies.erase (id);
        return std::nullopt;
    }

    std::unique_lock<std::mutex> lock (replyLock);
    replyArrived.wait_for (lock, std::chrono::milliseconds (behind ? 0 : juce::jmax (0, waitMs)),
                           [&] { return pending->payload.has_value() || isDown(); });
    if (pending->payload.has_value() || isDown())
    {
        pendingReplies.erase (id);
        return std::move (pending->payload);
    }
    pending->late = true;
    pending->onLate = std::move (onLate);
    ++lateRequests;
    return std::nullopt;
}

void SandboxSession::notify (Kind kind, juce::MemoryBlock payload)
{
    if (! isDown() && connection != nullptr)
        connection->sendMessage (SandboxMessage { kind, 0, std::move (payload) }.toBlock());
}

void SandboxSession::handleMessage (const juce::MemoryBlock& bytes)
{
    auto message = SandboxMessage::fromBlock (bytes);
    if (! message.has_value())
        return;

    if (message->kind != Kind::reply)
    {
        if (auto* l = listener.load())
            dispatchNotice (*message, *l);
        return;
    }
    LateHandler onLate;
    {
        const std::lock_guard<std::mutex> lock (replyLock);
        // Only answers to requests made count, once each; anything else is dropped.
        const auto found = pendingReplies.find (message->id);
        if (message->id == 0 || found == pendingReplies.end() || found->second->payload.has_value())
            return;
        auto pending = found->second;
        if (! pending->late)
        {
            pending->payload = std::move (message->payload);
            replyArrived.notify_all();
            return;
        }
        pendingReplies.erase (found);
        --lateRequests;
        onLate = std::move (pending->onLate);
    }
    if (onLate)
        onLate (message->payload);
}

void SandboxSession::dispatchNotice (const SandboxMessage& message, Listener& l)
{
    SandboxPayloadReader in (message.payload);
    switch (message.kind)
    {
        case Kind::parameterChanged:
        {
            const int index = in.readInt (-1);
            const auto value = (float) in.readDouble();
            const auto text = in.readString();
            if (in.ok() && value >= 0.0f && value <= 1.0f)
                l.sandboxParameterChanged (index, value, text);
            return;
        }
        case Kind::stateChanged:
        {
            const auto state = in.readState();
            if (in.ok() && state.has_value())
                l.sandboxStateChanged (*state);
            else if (in.ok())
                l.sandboxStateTooLarge();
            return;
        }
        case Kind::latencyChanged:
        {
            const int samples = in.readInt (-1);
            if (in.ok())
                l.sandboxLatencyChanged (samples);
            return;
        }
        case Kind::editorClosed: l.sandboxEditorClosed(); return;
        case Kind::reply:
        case Kind::load:
        case Kind::prepare:
        case Kind::release:
        case Kind::getState:
        case Kind::setState:
        case Kind::setParameter:
        case Kind::showEditor:
        default: return;
    }
}

void SandboxSession::markDown()
{
    down = true;
    {
        // Taken so a request between its check of `down` and its wait cannot miss the wake-up
        // below; late answers will never come now.
        const std::lock_guard<std::mutex> lock (replyLock);
        for (auto it = pendingReplies.begin(); it != pendingReplies.end();)
            it = it->second->late ? pendingReplies.erase (it) : std::next (it);
        lateRequests = 0;
    }
    replyArrived.notify_all();
    if (downReported.exchange (true))
        return;
    child.kill();
    if (auto* l = listener.load())
        l->sandboxDown();
}

std::optional<int> SandboxSession::prepare (double sampleRate, int blockSize, bool offline, int waitMs,
                                           std::function<void (int)> lateLatency)
{
    offlineMode = offline;
    const auto readLatency = [] (const juce::MemoryBlock& answer) -> std::optional<int> {
        SandboxPayloadReader in (answer);
        const int latency = in.readInt();
        return in.ok() ? std::optional<int> (latency) : std::nullopt;
    };
    auto answer = request (Kind::prepare,
                           SandboxPayloadWriter().writeDouble (sampleRate).writeInt (juce::jlimit (1, maxSamples, blockSize)).writeBool (offline).take(),
                           waitMs, [readLatency, lateLatency] (const juce::MemoryBlock& late) {
                               if (const auto latency = readLatency (late); latency.has_value() && lateLatency)
                                   lateLatency (*latency);
                           });
    return answer.has_value() ? readLatency (*answer) : std::nullopt;
}

void SandboxSession::release()
{
    // As a notice: its answer, numbered 0, is dropped, and nothing waits for it.
    notify (Kind::release, {});
}

std::optional<juce::MemoryBlock> SandboxSession::getState (bool& tooLarge, int waitMs, LateState lateState)
{
    tooLarge = false;
    auto answer = request (Kind::getState, {}, waitMs, [lateState] (const juce::MemoryBlock& late) {
        SandboxPayloadReader in (late);
        const auto state = in.readState();
        if (in.ok() && lateState)
            lateState (state);
    });
    if (! answer.has_value())
        return std::nullopt;
    SandboxPayloadReader in (*answer);
    auto state = in.readState();
    if (! in.ok())
        return std::nullopt;
    tooLarge = ! state.has_value();
    return state;
}

bool SandboxSession::setState (const juce::MemoryBlock& state, int waitMs, std::function<void()> lateDone)
{
    return request (Kind::setState, SandboxPayloadWriter().writeBlock (state).take(), waitMs,
                    [lateDone] (const juce::MemoryBlock&) {
                        if (lateDone)
                            lateDone();
                    })
        .has_value();
}

void SandboxSession::setParameter (int index, float value)
{
    notify (Kind::setParameter, SandboxPayloadWriter().writeInt (index).writeDouble (value).take());
}

void SandboxSession::showEditor (bool show)
{
    notify (Kind::showEditor, SandboxPayloadWriter().writeBool (show).take());
}

//============================================================================== audio
SandboxSession::Exchange SandboxSession::process (juce::AudioBuffer<float>& buffer, int numInputs, juce::MidiBuffer& midi,
                                                  const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                                  bool offline, std::int64_t spinMicros, std::int64_t waitMicros)
{
    if (isDown())
        return Exchange::down;

    offlineMode.store (offline, std::memory_order_relaxed);
    const auto seq = sentSeq.load (std::memory_order_relaxed) + 1;
    // Request seq - 2 used this area; a late sandbox still reading it sees the number raised
    // past it before any of this lands.
    std::atomic_thread_fence (std::memory_order_release);
    auto& rq = block->requestFor (seq);
    const int numSamples = juce::jmin (buffer.getNumSamples(), maxSamples);
    const int channels = juce::jmin (buffer.getNumChannels(), maxChannels);
    const int inputs = juce::jlimit (0, channels, numInputs);
    rq.numSamples = numSamples;
    rq.numInputs = inputs;
    rq.numOutputs = channels;
    rq.flags = offline ? SandboxBlock::offline : 0u;
    SandboxBlockCodec::writePosition (position, rq);
    rq.midiInBytes = SandboxBlockCodec::writeMidi (midi, rq.midiIn);
    for (int c = 0; c < inputs; ++c)
        std::memcpy (rq.input[c], buffer.getReadPointer (c), sizeof (float) * (size_t) numSamples);

    auto& h = block->header;
    sentSeq.store (seq, std::memory_order_release);
    h.requestSeq.store (seq, std::memory_order_release);
    requestSignal.notify();

    if (! waitForAnswer (seq, spinMicros, waitMicros, offline))
        return isDown() ? Exchange::down : Exchange::missed;
    if ((h.replyFlags & replyProcessed) == 0)
        return Exchange::missed;

    // The channels the plug-in works on come back; the sandbox never touches those beyond
    // them, which are silent, as the framework leaves them when the plug-in runs here.
    // A faulty answer has been copied too, but the caller replaces the whole block then.
    const int own = juce::jmin (channels, pluginChannels);
    bool plausible = true;
    for (int c = 0; c < own; ++c)
        plausible = copyIfPlausible (buffer.getWritePointer (c), block->output[c], numSamples, maxPlausibleSample) && plausible;
    if (! plausible)
        return Exchange::faulty;
    for (int c = own; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numSamples);
    if (h.midiOutBytes > 0 || ! midi.isEmpty())
        SandboxBlockCodec::readMidi (block->midiOut, h.midiOutBytes, numSamples, midi);
    return Exchange::answered;
}

bool SandboxSession::waitForAnswer (std::uint32_t seq, std::int64_t spinMicros, std::int64_t waitMicros, bool offline)
{
    auto& h = block->header;
    // Offline: as long as the watchdog allows a block, in slices so a sandbox found down ends
    // the wait at once.
    const auto deadline = SandboxWaitBudget::nowMicros() + (offline ? (std::int64_t) offlineHangTimeoutMs * 1000 : waitMicros);
    for (;;)
    {
        const auto seen = h.replySeq.load (std::memory_order_acquire);
        if (seen == seq)
            return true;
        if (isDown())
            return false;
        const auto left = deadline - SandboxWaitBudget::nowMicros();
        if (left <= 0)
            return false;
        replySignal.waitWhileEquals (seen, spinMicros, offline ? juce::jmin (left, (std::int64_t) 50000) : left);
        spinMicros = 0;
    }
}
