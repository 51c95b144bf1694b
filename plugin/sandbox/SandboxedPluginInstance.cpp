#include "SandboxedPluginInstance.h"

#include "SandboxWaitScope.h"
#include "plugin/hosting/PlayPosition.h"
#include "plugin/hosting/PluginTiming.h"

namespace
{
/** What a juce::MidiBuffer stores for one event: its position, its size and its bytes. */
std::size_t storedBytes (int eventBytes) { return sizeof (std::int32_t) + sizeof (std::uint16_t) + (std::size_t) eventBytes; }

/** Appends the events of from in [start, start + length), moved by shift, while the buffer's
    reserved room lasts (the audio thread never allocates); returns the room left. */
std::size_t copyEvents (const juce::MidiBuffer& from, int start, int length, int shift, juce::MidiBuffer& to, std::size_t room)
{
    for (const auto metadata : from)
    {
        // The range is half open, so an event exactly on the border of two pieces belongs to the
        // later one and is copied once.
        if (metadata.samplePosition < start || metadata.samplePosition >= start + length)
            continue;
        // A three-byte note takes 4 + 2 + 3 = 9 bytes of the room.
        const auto bytes = storedBytes (metadata.numBytes);
        // Stops at the first event that does not fit rather than skipping it, so what is kept is
        // an unbroken run from the start.
        if (bytes > room)
            break;
        to.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition + shift);
        room -= bytes;
    }
    return room;
}
} // namespace

juce::AudioProcessor::BusesProperties SandboxedPluginInstance::busesFor (const SandboxSession::LoadedPlugin& loaded)
{
    juce::AudioProcessor::BusesProperties buses;
    // A plug-in without inputs gets no input bus at all; the output bus is always declared.
    if (loaded.numInputs > 0)
        buses = buses.withInput ("Input", juce::AudioChannelSet::canonicalChannelSet (loaded.numInputs), true);
    return buses.withOutput ("Output", juce::AudioChannelSet::canonicalChannelSet (loaded.numOutputs), true);
}

SandboxedPluginInstance::Created SandboxedPluginInstance::create (const juce::File& program, const juce::PluginDescription& description,
                                                                  const PluginLoader::Settings& settings, const juce::MemoryBlock& state,
                                                                  const std::function<void (SandboxSession*)>& started)
{
    Created result;
    SandboxSession::LoadedPlugin loaded;
    auto session = SandboxSession::launch (program, result.error);
    if (session == nullptr)
        return result;
    // Told before the session (or the instance holding it) can go.
    struct Announce
    {
        const std::function<void (SandboxSession*)>& to;
        Announce (const std::function<void (SandboxSession*)>& f, SandboxSession& s) : to (f) { if (to) to (&s); }
        ~Announce() { if (to) to (nullptr); }
    } announce (started, *session);
    if (! session->load (description, settings, loaded, result.error))
    {
        result.ended = session->isDown();
        return result;
    }

    result.notice = loaded.notice;
    result.instance.reset (new SandboxedPluginInstance (program, description, settings, loaded));
    auto& instance = *result.instance;
    instance.session = std::move (session);
    instance.session->setListener (&instance);
    instance.setNonRealtime (settings.nonRealtime);
    if (state.getSize() > 0)
        instance.setStateInformation (state.getData(), (int) state.getSize());
    instance.prepareToPlay (settings.sampleRate, settings.blockSize);
    if (instance.isCrashed())
    {
        result.ended = true;
        result.error = "sandbox ended while starting";
        if (started)
            started (nullptr);
        result.instance.reset();
    }
    return result;
}

SandboxedPluginInstance::SandboxedPluginInstance (const juce::File& p, const juce::PluginDescription& d,
                                                  const PluginLoader::Settings& s, const SandboxSession::LoadedPlugin& l)
    : juce::AudioPluginInstance (busesFor (l)), program (p), description (d), settings (s), loaded (l)
{
    for (int i = 0; i < (int) loaded.parameters.size(); ++i)
    {
        auto parameter = std::make_unique<SandboxParameter> (i, loaded.parameters[(size_t) i]);
        parameters.push_back (parameter.get());
        addHostedParameter (std::move (parameter));
    }
    latencyRate = settings.sampleRate;
    fallbackLatency = PluginTiming::clampLatency (loaded.latency, latencyRate.load());
    setLatencySamples (fallbackLatency.load());
    startTimerHz (30);
}

SandboxedPluginInstance::~SandboxedPluginInstance()
{
    stopTimer();
    std::unique_ptr<SandboxSession> ending;
    {
        // controlLock is taken before sessionLock here and in reload; keep that order, or two
        // threads could block each other.
        const juce::ScopedLock control (controlLock);
        const juce::SpinLock::ScopedLockType lock (sessionLock);
        ending = std::move (session);
    }
    // The session ends outside both locks, as its shutdown may take long and its threads may still
    // be delivering notices.
    ending.reset();
    // Cancelled last, so that an update triggered by a notice during the shutdown is dropped too.
    cancelPendingUpdate();
}

//============================================================================== audio
void SandboxedPluginInstance::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    const juce::ScopedLock control (controlLock);
    settings.sampleRate = newSampleRate;
    latencyRate = newSampleRate;
    settings.blockSize = maximumBlockSize;
    setRateAndBufferSizeDetails (newSampleRate, maximumBlockSize);
    fallback.prepare (juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()),
                      juce::jmin (maximumBlockSize, SandboxBlock::maxSamples), newSampleRate);
    // Room for full event areas each way; at least two pieces' worth, for a host that sends a
    // longer block than it announced.
    const int pieces = juce::jmax (2, (maximumBlockSize + SandboxBlock::maxSamples - 1) / SandboxBlock::maxSamples);
    pieceMidi.ensureSize ((std::size_t) SandboxBlock::midiBytes * 2);
    longBlockMidiCapacity = (std::size_t) pieces * SandboxBlock::midiBytes * 2;
    longBlockMidi.ensureSize (longBlockMidiCapacity);
    prepared = true;
    if (session != nullptr)
    {
        const auto onLatency = [this] (int latency) { sandboxLatencyChanged (latency); };
        if (const auto latency = session->prepare (newSampleRate, maximumBlockSize, isNonRealtime(),
                                                   SandboxWaitScope::allowedWaitMs(), onLatency))
            onLatency (*latency);
        noteIfDown();
    }
}

void SandboxedPluginInstance::releaseResources()
{
    const juce::ScopedLock control (controlLock);
    prepared = false;
    if (session != nullptr)
        session->release();
}

void SandboxedPluginInstance::setNonRealtime (bool isNonRealtime) noexcept
{
    // The mode goes to the sandbox with every block.
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    // Also kept in the settings, so that a reloaded sandbox starts in the current mode.
    settings.nonRealtime = isNonRealtime;
}

void SandboxedPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* budget = sharedBudget.load (std::memory_order_acquire);
    if (budget == nullptr)
    {
        // Only the instance's own budget is restarted here. Restarting a shared one would give
        // every slot a full share instead of what the earlier slots left.
        ownBudget.beginBlock (buffer.getNumSamples(), getSampleRate());
        budget = &ownBudget;
    }
    if (buffer.getNumSamples() <= SandboxBlock::maxSamples)
        processPiece (buffer, midi, 0, *budget);
    else
        processLongBlock (buffer, midi, *budget);
}

void SandboxedPluginInstance::processLongBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, SandboxWaitBudget& budget)
{
    // A block longer than the shared block holds goes in pieces, each with its own events and
    // its own play position, as if the host had sent shorter blocks.
    const int total = buffer.getNumSamples();
    longBlockMidi.clear();
    // The room is counted over all pieces together, since their events end up in one buffer.
    auto room = longBlockMidiCapacity;
    for (int start = 0; start < total; start += SandboxBlock::maxSamples)
    {
        const int length = juce::jmin (SandboxBlock::maxSamples, total - start);
        // The piece refers to the host's own channel data from start on, so the processed samples
        // land in place without copying back.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        pieceMidi.clear();
        // Positions become relative to the piece: with start at 1000, an event at 1005 goes in at
        // 5, and one returned at 5 is moved back to 1005 below.
        copyEvents (midi, start, length, -start, pieceMidi, (std::size_t) SandboxBlock::midiBytes * 2);
        processPiece (piece, pieceMidi, start, budget);
        room = copyEvents (pieceMidi, 0, length, start, longBlockMidi, room);
    }
    // The host's events are replaced only after the last piece, as each piece still reads its own
    // from midi. The -1 takes all gathered events.
    midi.clear();
    midi.addEvents (longBlockMidi, 0, -1, 0);
}

void SandboxedPluginInstance::processPiece (juce::AudioBuffer<float>& piece, juce::MidiBuffer& midi, int offsetInBlock,
                                            SandboxWaitBudget& budget)
{
    fallback.pushInput (piece);
    const int latency = fallbackLatency.load();

    auto result = SandboxSession::Exchange::down;
    bool behind = false;
    {
        const juce::SpinLock::ScopedTryLockType lock (sessionLock);
        // A sandbox still busy with a preparation or a state is not asked: it would answer
        // with the plug-in half ready.
        behind = lock.isLocked() && session != nullptr && session->isBehind();
        if (lock.isLocked() && session != nullptr && ! crashed.load() && ! behind)
        {
            const bool offline = isNonRealtime();
            // Bounded even if the host never told the rate.
            const double rate = juce::jmax (8000.0, getSampleRate());
            const auto waitMicros = budget.microsLeft();
            const auto* head = getPlayHead();
            const auto position = PlayPosition::advancedBy (head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>(),
                                                            offsetInBlock, rate);
            result = session->process (piece, getTotalNumInputChannels(), midi, position, offline,
                                       waitMicros > 0 ? spinMicros : 0, waitMicros);
        }
    }

    if (behind)
    {
        fallback.replaceWithDry (piece, latency);
        return;
    }
    countPace (piece.getNumSamples(), result == SandboxSession::Exchange::missed);
    if (result == SandboxSession::Exchange::answered)
    {
        fallback.acceptWet (piece, latency);
        return;
    }
    if (result == SandboxSession::Exchange::missed)
        missedBlocks.fetch_add (1, std::memory_order_relaxed);
    if (result == SandboxSession::Exchange::faulty)
        faultyBlocks.fetch_add (1, std::memory_order_relaxed);
    fallback.replaceWithDry (piece, latency);
}

void SandboxedPluginInstance::countPace (int numSamples, bool missed) noexcept
{
    // Counts samples rather than time, so the window is a second of audio even when rendering
    // offline.
    pace.samples += numSamples;
    pace.blocks += 1;
    pace.missed += missed ? 1 : 0;
    if (pace.samples < juce::jmax (8000.0, getSampleRate()))
        return;
    // At 48000 Hz with 512-sample blocks the window closes after 94 blocks: 10 misses give 0.106
    // and set the flag, while a single one gives 0.0106 and is still too many to clear it.
    const double share = pace.missed / (double) pace.blocks;
    if (share > tooSlowMissShare)
        tooSlow = true;
    else if (share <= keepingUpMissShare)
        tooSlow = false;
    pace = {};
}

//============================================================================== state
void SandboxedPluginInstance::keep (const juce::MemoryBlock& state)
{
    // The lock is needed because saves and restores come from the host's side while state notices
    // arrive on a thread of the session.
    const std::lock_guard<std::mutex> lock (stateLock);
    keptState = state;
    // Marks the point from which reload counts a parameter as moved; it happens under the same
    // lock as the copy, so the two belong together.
    for (auto* parameter : parameters)
        parameter->stateKept();
}

juce::MemoryBlock SandboxedPluginInstance::getKeptState() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return keptState;
}

void SandboxedPluginInstance::getStateInformation (juce::MemoryBlock& destination)
{
    {
        const juce::ScopedLock control (controlLock);
        if (session != nullptr && ! crashed.load() && ! keptStateUnsent)
        {
            bool tooLarge = false;
            // Too late for this save, the state still replaces the kept one when it comes.
            const auto keepLate = [this] (const std::optional<juce::MemoryBlock>& late) {
                if (! late.has_value())
                    stateTooLarge = true; // the kept copy stays
                else if (statesInFlight.load() == 0 && ! keptStateUnsent.load())
                {
                    keep (*late);
                    stateTooLarge = false;
                }
            };
            if (auto state = session->getState (tooLarge, SandboxWaitScope::allowedWaitMs(), keepLate))
            {
                stateTooLarge = false;
                keep (*state);
                destination = std::move (*state);
                return;
            }
            if (tooLarge)
                stateTooLarge = true;
            noteIfDown();
        }
    }
    destination = getKeptState();
}

void SandboxedPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::MemoryBlock state (data, (size_t) juce::jmax (0, sizeInBytes));
    keep (state);
    const juce::ScopedLock control (controlLock);
    if (session != nullptr && ! crashed.load())
        if (! sendState (*session, state))
            noteIfDown();
}

bool SandboxedPluginInstance::sendState (SandboxSession& target, const juce::MemoryBlock& state)
{
    // Too large for the pipe: the sandbox keeps the plug-in as it was, and the project's state
    // stays in the kept copy for every save until a state that fits is restored.
    const bool tooLarge = state.getSize() > SandboxMessage::maxStateBytes;
    keptStateUnsent = tooLarge;
    stateTooLarge = tooLarge;
    if (tooLarge)
        return true;
    ++statesInFlight;
    const auto taken = [this] { --statesInFlight; };
    if (target.setState (state, SandboxWaitScope::allowedWaitMs(), taken))
    {
        taken();
        return true;
    }
    // Late (it arrives when the sandbox is done) or lost with a sandbox that went down.
    return ! target.isDown();
}

void SandboxedPluginInstance::noteIfDown()
{
    // The session wakes a waiting request before its notice of the end reaches this instance;
    // whoever asked must already see the slot as crashed when the request returns.
    if (session->isDown())
        crashed = true;
}

//============================================================================== the sandbox
bool SandboxedPluginInstance::reload()
{
    const juce::ScopedLock control (controlLock);
    SandboxSession::LoadedPlugin fresh;
    auto started = SandboxSession::start (program, description, settings, fresh, lastError);
    if (started == nullptr)
        return false;

    // States the old sandbox never took do not hold back the new one's notices.
    statesInFlight = 0;
    if (const auto state = getKeptState(); state.getSize() > 0)
        sendState (*started, state);
    // Parameters travel apart from the state: those that moved after it was kept go after it.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->hasMovedSinceKeptState())
            started->setParameter ((int) i, parameters[i]->getValue());
    if (prepared)
        if (const auto latency = started->prepare (settings.sampleRate, settings.blockSize, isNonRealtime(),
                                                   SandboxWaitScope::allowedWaitMs(),
                                                   [this] (int late) { sandboxLatencyChanged (late); }))
            sandboxLatencyChanged (*latency);
    started->setListener (this);

    {
        const juce::SpinLock::ScopedLockType lock (sessionLock);
        std::swap (session, started);
        crashed = session->isDown();
    }
    editorOpen = false;
    started.reset();
    lastError.clear();
    return ! crashed.load();
}

void SandboxedPluginInstance::showSandboxEditor (bool show)
{
    // Opening is refused for a crashed sandbox, but closing still goes through and clears the open
    // flag.
    if (! loaded.hasEditor || (show && crashed.load()))
        return;
    const juce::ScopedLock control (controlLock);
    if (session != nullptr)
        session->showEditor (show);
    editorOpen = show;
}

bool SandboxedPluginInstance::isLoading() const
{
    const juce::SpinLock::ScopedLockType lock (sessionLock);
    return session != nullptr && ! crashed.load() && session->isBehind();
}

int SandboxedPluginInstance::getSandboxProcessId() const
{
    // This lock alone keeps the session alive during the call, since reload and the destructor
    // take it to replace the pointer.
    const juce::SpinLock::ScopedLockType lock (sessionLock);
    return session != nullptr ? session->getProcessId() : 0;
}

juce::String SandboxedPluginInstance::getSandboxMemoryName() const
{
    const juce::SpinLock::ScopedLockType lock (sessionLock);
    return session != nullptr ? session->getMemoryName() : juce::String();
}

//============================================================================== notices
void SandboxedPluginInstance::sandboxParameterChanged (int index, float value, const juce::String& text)
{
    // The index comes from the other process, so one outside the list is ignored.
    if (juce::isPositiveAndBelow (index, (int) parameters.size()))
    {
        // The value is stored at once on the calling thread; listeners hear of it later from
        // handleAsyncUpdate.
        parameters[(size_t) index]->applyFromSandbox (value, text);
        triggerAsyncUpdate();
    }
}

void SandboxedPluginInstance::sandboxStateChanged (const juce::MemoryBlock& state)
{
    stateNotices.fetch_add (1, std::memory_order_relaxed);
    if (keptStateUnsent.load() || statesInFlight.load() > 0)
        return;
    keep (state);
    stateTooLarge = false;
}

void SandboxedPluginInstance::sandboxStateTooLarge()
{
    // The kept copy stays: an older state is worth more than none.
    stateTooLarge = true;
}

void SandboxedPluginInstance::sandboxLatencyChanged (int samples)
{
    // A plug-in claiming an impossible latency is held to what the dry paths follow.
    reportedLatency = PluginTiming::clampLatency (samples, latencyRate.load());
    triggerAsyncUpdate();
}

void SandboxedPluginInstance::sandboxEditorClosed()
{
    editorOpen = false;
    changeToReport = true;
    triggerAsyncUpdate();
}

void SandboxedPluginInstance::sandboxDown()
{
    // Set before the update is triggered, so the audio thread turns to the dry path without
    // waiting for the message thread.
    crashed = true;
    editorOpen = false;
    changeToReport = true;
    triggerAsyncUpdate();
}

void SandboxedPluginInstance::handleAsyncUpdate()
{
    // Taking the value leaves -1, meaning nothing new, so each report is handled once while a real
    // latency of 0 still counts.
    const int latency = reportedLatency.exchange (-1);
    if (latency >= 0 && latency != getLatencySamples())
    {
        // The dry path's delay and the latency told to the host change together here, so that dry
        // blocks stay aligned with the host's compensation.
        fallbackLatency = latency;
        setLatencySamples (latency);
    }
    // Each pending mark is cleared as it is taken, so several changes of one parameter lead to one
    // message with its newest value.
    for (auto* parameter : parameters)
        if (parameter->takePendingNotice())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
    if (changeToReport.exchange (false) && onSandboxChanged != nullptr)
        onSandboxChanged();
}

void SandboxedPluginInstance::timerCallback()
{
    // The audio thread only sets a flag; the row hears of it from here.
    const bool slow = tooSlow.load(), loading = isLoading();
    if (slow != reportedTooSlow || loading != reportedLoading)
    {
        reportedTooSlow = slow;
        reportedLoading = loading;
        if (onSandboxChanged != nullptr)
            onSandboxChanged();
    }
    // A request on another thread (the sandbox's start, a host thread's save) may hold the
    // lock for as long as the sandbox takes: the parameters go with a later tick.
    const juce::ScopedTryLock control (controlLock);
    if (! control.isLocked() || session == nullptr)
        return;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->takePendingSend())
            session->setParameter ((int) i, parameters[i]->getValue());
}
