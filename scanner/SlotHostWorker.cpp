#include "SlotHostWorker.h"

#include "plugin/hosting/PluginLoader.h"
#include "plugin/processor/MacroTarget.h"
#include "plugin/sandbox/ProcessIdentity.h"
#include "plugin/sandbox/SandboxBlock.h"

using Kind = SandboxMessage::Kind;

namespace
{
/** A state changed notice goes out at most this often for a small state; a larger state
    waits longer, a millisecond per kilobyte on top, so a plug-in that keeps telling of changes
    costs its message thread and the pipe little whatever its size. */
constexpr juce::uint32 stateNoticePauseMs = 250;
constexpr juce::uint32 maxStateNoticePauseMs = 30000;

/** Parameters that moved count towards the state only once they rest this long: a user's
    edit reaches the kept state soon after, a meter that never rests costs nothing. */
constexpr juce::uint32 parameterRestMs = 1000;

juce::uint32 stateNoticePauseFor (size_t stateBytes)
{
    // A 4 MB state waits 250 + 4096 = 4346 ms; from about 29 MB on the cap of 30 seconds applies.
    return juce::jmin (maxStateNoticePauseMs, stateNoticePauseMs + (juce::uint32) (stateBytes / 1024));
}
} // namespace

SlotHostWorker::SlotHostWorker() : PipeWorker (SandboxMessage::maxBytes)
{
    formats.addDefaultFormats();
}

SlotHostWorker::~SlotHostWorker()
{
    // The order matters: first no new requests come in, then those already posted are made void,
    // then the timer stops. The audio loop and the editor go before the plug-in, since both use
    // it.
    closeConnection();
    alive->store (false);
    stopTimer();
    audioLoop.reset();
    editorWindow.reset();
    if (plugin != nullptr)
        plugin->removeListener (this);
    plugin.reset();
}

void SlotHostWorker::handleConnectionLost()
{
    juce::JUCEApplicationBase::quit();
}

void SlotHostWorker::handleMessageFromCoordinator (juce::MemoryBlock&& bytes)
{
    auto message = SandboxMessage::fromBlock (std::move (bytes));
    if (! message.has_value())
        return;
    // The call may run after this object is gone, so it holds only a weak reference to the flag
    // and checks it first. Destruction happens on the message thread too, so the flag cannot
    // change between the check and the call.
    juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<std::atomic<bool>> (alive), m = std::move (*message)] {
        if (auto a = weakAlive.lock(); a != nullptr && a->load())
            handle (m);
    });
}

void SlotHostWorker::handle (const SandboxMessage& message)
{
    SandboxPayloadReader in (message.payload);
    switch (message.kind)
    {
        // Kinds that take the id are answered with it; setParameter and showEditor get no reply.
        // The kinds listed last are those this side sends itself, so they are ignored when
        // received.
        case Kind::load: load (message.id, in); break;
        case Kind::prepare: prepare (message.id, in); break;
        case Kind::release: release (message.id); break;
        case Kind::getState: sendState (message.id, Kind::reply); break;
        case Kind::setState: setState (message.id, in); break;
        case Kind::setParameter: setParameter (in); break;
        case Kind::showEditor: showEditor (in.readBool()); break;
        case Kind::reply:
        case Kind::parameterChanged:
        case Kind::stateChanged:
        case Kind::latencyChanged:
        case Kind::editorClosed:
        default: break;
    }
}

void SlotHostWorker::send (Kind kind, juce::uint32 id, juce::MemoryBlock payload)
{
    sendMessageToCoordinator (SandboxMessage { kind, id, std::move (payload) }.toBlock());
}

//============================================================================== loading
void SlotHostWorker::load (juce::uint32 id, SandboxPayloadReader& in)
{
    const auto descriptionXml = juce::parseXML (in.readString());
    PluginLoader::Settings settings;
    settings.sampleRate = in.readDouble (44100.0);
    settings.blockSize = juce::jlimit (1, SandboxBlock::maxSamples, in.readInt (512));
    settings.monoProcessing = in.readBool();
    settings.nonRealtime = in.readBool();
    const auto memoryName = in.readString();
    const auto requestName = in.readString();
    const auto replyName = in.readString();

    juce::PluginDescription description;
    juce::String error;
    if (plugin != nullptr || ! in.ok() || descriptionXml == nullptr || ! description.loadFromXml (*descriptionXml))
        error = "bad load request";

    // The block first: its message beat tells the host this thread is alive while the
    // plug-in loads, however long that takes.
    if (error.isEmpty())
        error = openBlock (memoryName, requestName, replyName);
    if (error.isEmpty())
        startTimerHz (30);
    PluginLoader::Result loaded;
    if (error.isEmpty())
    {
        PluginLoader loader (formats);
        loaded = loader.create (description, settings);
        error = loaded.error;
    }
    if (error.isEmpty())
        plugin = std::move (loaded.instance);

    SandboxPayloadWriter out;
    out.writeBool (error.isEmpty()).writeString (error);
    if (error.isEmpty())
    {
        describeLoaded (out, loaded.notice);
        // The audio loop exists before the host hears that the plug-in is ready: the host
        // may send its first block as soon as it has the answer.
        startAudio();
    }
    send (Kind::reply, id, out.take());
}

void SlotHostWorker::startAudio()
{
    plugin->addListener (this);
    audioLoop = std::make_unique<SlotAudioLoop> (*static_cast<SandboxBlock::Layout*> (memory.data()), requestSignal,
                                                 replySignal, *plugin, processLock);
    juce::Thread::RealtimeOptions realtime;
    realtime.priority = 8;
    if (! audioLoop->startRealtimeThread (realtime))
        audioLoop->startThread (juce::Thread::Priority::highest);
}

juce::String SlotHostWorker::openBlock (const juce::String& memoryName, const juce::String& requestName, const juce::String& replyName)
{
    if (! memory.openExisting (memoryName, SandboxBlock::totalBytes))
        return "shared block unavailable";
    auto& header = static_cast<SandboxBlock::Layout*> (memory.data())->header;
    // Checked before the signals are tied to the header's sequence numbers, as a block with
    // another layout would hold something else there.
    if (header.magic != SandboxBlock::magic || header.version != SandboxBlock::version)
        return "shared block of another version";
    if (! requestSignal.open (header.requestSeq, requestName, false) || ! replySignal.open (header.replySeq, replyName, false))
        return "signals unavailable";
    // Both processes have it mapped now: the name is no longer needed by anyone.
    memory.unlinkName();
    return {};
}

void SlotHostWorker::describeLoaded (SandboxPayloadWriter& out, const juce::String& notice)
{
    // The host reads these fields by position, so order and types are part of the protocol.
    out.writeString (notice)
        .writeInt (plugin->getTotalNumInputChannels())
        .writeInt (plugin->getTotalNumOutputChannels())
        .writeBool (plugin->hasEditor())
        .writeBool (plugin->acceptsMidi())
        .writeBool (plugin->producesMidi())
        .writeDouble (plugin->getTailLengthSeconds())
        .writeInt (plugin->getLatencySamples())
        .writeInt (ProcessIdentity::current());

    const auto& parameters = plugin->getParameters();
    out.writeInt (parameters.size());
    // Atomics can be neither copied nor moved, so the vector is replaced by a new one of the right
    // size rather than resized.
    reportedValues = std::vector<std::atomic<float>> ((size_t) parameters.size());
    parameterDirty.reset (new std::atomic<bool>[(size_t) parameters.size()]);
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* p = parameters[i];
        parameterDirty[(size_t) i] = false;
        reportedValues[(size_t) i] = p->getValue();
        out.writeString (p->getName (256))
            .writeString (p->getLabel())
            .writeDouble (p->getDefaultValue())
            .writeDouble (p->getValue())
            .writeInt (p->getNumSteps())
            .writeBool (p->isDiscrete())
            .writeBool (p->isBoolean())
            .writeString (p->getCurrentValueAsText())
            .writeString (MacroTarget::idOf (*p)); // what the host's macros keep
    }
}

//============================================================================== requests
void SlotHostWorker::prepare (juce::uint32 id, SandboxPayloadReader& in)
{
    const double sampleRate = in.readDouble (44100.0);
    const int blockSize = juce::jlimit (1, SandboxBlock::maxSamples, in.readInt (512));
    const bool nonRealtime = in.readBool();
    if (plugin != nullptr && in.ok())
    {
        // While this is held, the audio loop answers blocks as skipped instead of running a
        // plug-in that is being prepared.
        const std::lock_guard<std::mutex> lock (processLock);
        plugin->setNonRealtime (nonRealtime);
        plugin->prepareToPlay (sampleRate, blockSize);
    }
    // Sent whether or not the plug-in was prepared, and read after preparing, since the latency
    // may depend on rate and block size.
    send (Kind::reply, id, SandboxPayloadWriter().writeInt (plugin != nullptr ? plugin->getLatencySamples() : 0).take());
}

void SlotHostWorker::release (juce::uint32 id)
{
    if (plugin != nullptr)
    {
        const std::lock_guard<std::mutex> lock (processLock);
        // Under the same lock as prepare, so resources are not freed in the middle of a block.
        plugin->releaseResources();
    }
    send (Kind::reply, id);
}

void SlotHostWorker::sendState (juce::uint32 id, Kind kind)
{
    juce::MemoryBlock state;
    if (plugin != nullptr)
        plugin->getStateInformation (state);
    stateDirty = false;
    lastStateSentMs = juce::Time::getMillisecondCounter();
    statePauseMs = stateNoticePauseFor (state.getSize());
    // One over the pipe's cap goes as word that it is too large: the host keeps its last copy.
    send (kind, id, SandboxPayloadWriter().writeState (state).take());
}

void SlotHostWorker::setState (juce::uint32 id, SandboxPayloadReader& in)
{
    const auto state = in.readBlock();
    if (plugin != nullptr && in.ok())
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    send (Kind::reply, id);
}

void SlotHostWorker::setParameter (SandboxPayloadReader& in)
{
    // A missing index reads as -1, which the range check below turns away.
    const int index = in.readInt (-1);
    const auto value = (float) in.readDouble();
    if (plugin == nullptr || ! in.ok() || ! juce::isPositiveAndBelow (index, plugin->getParameters().size()))
        return;
    // The host knows this value already: not echoed back.
    applyingHostIndex = index;
    // The plug-in may call audioProcessorParameterChanged from inside this call; the index set
    // around it lets that callback tell the echo from other parameters.
    plugin->getParameters()[index]->setValue (juce::jlimit (0.0f, 1.0f, value));
    applyingHostIndex = -1;
    reportedValues[(size_t) index] = value;
    // The echo was ignored, so the move is noted here: an edit from the host changes the plug-in's
    // state as well.
    noteParameterMoved();
}

void SlotHostWorker::showEditor (bool show)
{
    if (! show || plugin == nullptr)
    {
        editorWindow.reset();
        return;
    }
    if (editorWindow != nullptr)
    {
        editorWindow->toFront (true);
        return;
    }
    auto* editor = plugin->createEditorIfNeeded();
    if (editor == nullptr)
    {
        // Tells the host that no window is open, as if the user had closed it.
        send (Kind::editorClosed, 0);
        return;
    }
    editorWindow = std::make_unique<SlotEditorWindow> (editor, plugin->getName(), [this] {
        // Deleted after the click that closes it has been handled.
        juce::MessageManager::callAsync ([this, weakAlive = std::weak_ptr<std::atomic<bool>> (alive)] {
            // The worker may have been destroyed between the click and this call.
            if (auto a = weakAlive.lock(); a != nullptr && a->load())
            {
                editorWindow.reset();
                send (Kind::editorClosed, 0);
            }
        });
    });
}

//============================================================================== the plug-in's own changes
void SlotHostWorker::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    if (index == applyingHostIndex.load() || ! juce::isPositiveAndBelow (index, (int) reportedValues.size()))
        return;
    // Parameters travel as parameters: the host keeps their values and hands them to a
    // reloaded sandbox, so a plug-in moving its own (meters) costs no state.
    reportedValues[(size_t) index] = value;
    // The value is stored before its mark, and the single mark before the common one. The timer
    // clears them in the opposite order and reads the value last, so a change arriving meanwhile
    // is either sent now or found on the next tick.
    parameterDirty[(size_t) index] = true;
    anyParameterDirty = true;
    noteParameterMoved();
}

void SlotHostWorker::noteParameterMoved()
{
    // The time is stored before the flag, so a timer that sees the flag does not judge this move
    // by an older time.
    lastParameterMoveMs = juce::Time::getMillisecondCounter();
    parametersMoved = true;
}

void SlotHostWorker::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Only marks are set here, as the call can come from any thread; the timer asks for the
    // latency and the state later.
    if (details.latencyChanged)
        latencyDirty = true;
    if (details.nonParameterStateChanged || details.programChanged)
        stateDirty = true;
}

void SlotHostWorker::timerCallback()
{
    // The host's watchdog ends a sandbox whose message thread stops coming back here.
    if (auto* block = static_cast<SandboxBlock::Layout*> (memory.data()))
        block->header.messageBeat.fetch_add (1, std::memory_order_release);
    if (plugin == nullptr)
        return;
    if (anyParameterDirty.exchange (false))
    {
        const auto& parameters = plugin->getParameters();
        for (size_t i = 0; i < reportedValues.size() && (int) i < parameters.size(); ++i)
            if (parameterDirty[i].exchange (false))
                send (Kind::parameterChanged, 0, SandboxPayloadWriter().writeInt ((int) i)
                                                      .writeDouble (reportedValues[i].load())
                                                      .writeString (parameters[(int) i]->getCurrentValueAsText())
                                                      .take());
    }
    if (latencyDirty.exchange (false))
        send (Kind::latencyChanged, 0, SandboxPayloadWriter().writeInt (plugin->getLatencySamples()).take());
    const auto now = juce::Time::getMillisecondCounter();
    if (parametersMoved.load() && now - lastParameterMoveMs.load() >= parameterRestMs && parametersMoved.exchange (false))
        stateDirty = true;
    if (stateDirty.load() && now - lastStateSentMs >= statePauseMs)
        sendState (0, Kind::stateChanged);
}
