#include "AudioRenderer.h"

#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "plugin/hosting/PlayPosition.h"

#include "CycleClock.h"
#include "SlotMixer.h"
#include "plugin/hosting/PluginTiming.h"

#include <cmath>

namespace
{
/** Room kept for the events of one piece of a long block, so splitting never allocates. */
constexpr int pieceMidiBytes = 64 * 1024;
} // namespace

AudioRenderer::AudioRenderer (ChainModel& c, RampRouter& r)
    : chain (c), router (r), preparer (c, [this] (ChainSlot& slot) { reserveFor (slot); }, [this] {
          if (onPreparedLate)
              onPreparedLate();
      })
{
    CycleClock::start(); // the tick rate is known by the time the first figures are shown
}

void AudioRenderer::prepare (double newSampleRate, int newBlockSize, int numOutputChannels)
{
    {
        const juce::ScopedLock sl (chain.getChainLock());
        sampleRate = newSampleRate;
        blockSize = juce::jmax (1, newBlockSize);

        int workChannels = juce::jmax (numOutputChannels, 2);
        for (auto& slot : chain.slotsForAudio())
        {
            slot.sampleRate = newSampleRate;
            if (slot.instance != nullptr)
                workChannels = juce::jmax (workChannels, SlotMixer::channelsNeeded (*slot.instance));
        }

        numChannels = juce::jmax (numOutputChannels, 2);
        dryBuffer.setSize (numChannels, blockSize.load(), false, false, true);
        workBuffer.setSize (workChannels, blockSize.load(), false, false, true);
        pieceMidi.ensureSize (pieceMidiBytes);
        drainMidi.ensureSize (pieceMidiBytes);
        crossfade.prepare (numChannels, blockSize.load(), newSampleRate);
        bypass.prepare (numChannels, blockSize.load(), newSampleRate);
        // What the lines hold was played at another rate (or long ago).
        for (auto& slot : chain.slotsForAudio())
            slot.dryDelay.forget();
    }
    preparer.prepareAll (newSampleRate, blockSize.load());
    refreshDelays();
}

void AudioRenderer::release()
{
    {
        const juce::ScopedLock sl (chain.getChainLock());
        crossfade.release();
    }
    preparer.releaseAll();
}

void AudioRenderer::retire (std::vector<ChainSlot>&& old)
{
    crossfade.retire (std::move (old));
}

std::vector<ChainSlot> AudioRenderer::takeRetired (bool everything)
{
    const juce::ScopedLock sl (chain.getChainLock());
    return crossfade.takeDisposable (everything);
}

void AudioRenderer::reserveFor (ChainSlot& slot)
{
    if (slot.instance == nullptr)
        return;
    ensureWorkChannels (SlotMixer::channelsNeeded (*slot.instance));
    refreshDelay (slot);
    if (auto* sandboxed = dynamic_cast<SandboxedPluginInstance*> (slot.instance.get()))
    {
        sandboxed->shareWaitBudget (&waitBudget);
        budgetShared = true;
    }
}

void AudioRenderer::refreshDelays()
{
    const juce::ScopedLock sl (chain.getChainLock());
    for (auto& slot : chain.slotsForAudio())
        refreshDelay (slot);
    bypass.setDelay (chain.totalLatencySamples());
}

void AudioRenderer::refreshDelay (ChainSlot& slot)
{
    // The same reading of the latency as the total the host is told (ChainModel).
    slot.alignDelay = slot.instance != nullptr ? PluginTiming::latencySamples (*slot.instance, slot.sampleRate) : 0;
    if (slot.alignDelay > 0)
        slot.dryDelay.reserve (numChannels, slot.alignDelay, blockSize.load());

    refreshDrain (slot);
}

void AudioRenderer::refreshTails()
{
    const juce::ScopedLock sl (chain.getChainLock());
    for (auto& slot : chain.slotsForAudio())
        refreshDrain (slot);
}

void AudioRenderer::refreshDrain (ChainSlot& slot)
{
    // An infinite tail is drained as long as the longest finite one.
    const double tail = slot.instance != nullptr ? juce::jmin (PluginTiming::tailSeconds (*slot.instance), PluginTiming::maxTailSeconds) : 0.0;
    slot.drainSamples = slot.alignDelay + (int) std::ceil (tail * slot.sampleRate);
}

void AudioRenderer::ensureWorkChannels (int channels)
{
    if (channels > workBuffer.getNumChannels())
        workBuffer.setSize (channels, blockSize.load(), false, false, true);
}

bool AudioRenderer::takeFirstBlockSeen() noexcept
{
    if (firstBlockReported || ! firstBlockSeen.load())
        return false;
    firstBlockReported = true;
    return true;
}

void AudioRenderer::addBlockObserver (BlockObserver& observer) noexcept
{
    for (auto& place : blockObservers)
        if (place == nullptr)
        {
            place = &observer;
            return;
        }
    jassertfalse; // more observers than places
}

void AudioRenderer::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                             bool foldToMono, bool bypassed)
{
    // Only a flag here: the timer writes the trace line, the audio thread never touches a file.
    if (! firstBlockSeen.load (std::memory_order_relaxed))
        firstBlockSeen = true;

    const juce::ScopedLock sl (chain.getChainLock());
    auto& slots = chain.slotsForAudio();
    router.exchange (slots);
    const double rate = sampleRate.load (std::memory_order_relaxed);
    for (auto* observer : blockObservers)
    {
        if (observer == nullptr) // they fill the places in order
            break;
        observer->blockStarting (slots, midi, buffer.getNumSamples(), rate);
    }
    if (slots.empty() && ! crossfade.isFading() && ! bypassed && bypass.isOff())
    {
        // Nothing to run: no position to ask, no sandbox to wait for.
        bypass.missedBlock();
        if (foldToMono)
            SlotMixer::foldToMono (buffer);
        return;
    }
    // Only where plug-ins run: switching the mode costs an empty chain a share of its block.
    juce::ScopedNoDenormals noDenormals;
    if (budgetShared) // else no slot waits: the clock is not read
        waitBudget.beginBlock (buffer.getNumSamples(), sampleRate.load());
    const PieceMode mode { foldToMono, bypassed };

    auto* slotHead = playHead != nullptr ? &blockHead : nullptr;
    if (playHead != nullptr)
    {
        blockHead.hostPosition = playHead->getPosition();
        blockHead.offsetSamples = 0;
        blockHead.sampleRate = sampleRate.load();
    }

    const int total = buffer.getNumSamples();
    const int piece = blockSize.load();
    if (total <= piece)
    {
        processPiece (buffer, midi, slotHead, mode);
    }
    else
    {
        // The plug-ins were prepared for at most `piece` samples.
        for (int start = 0; start < total; start += piece)
        {
            const int length = juce::jmin (piece, total - start);
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            pieceMidi.clear();
            pieceMidi.addEvents (midi, start, length, -start);
            blockHead.offsetSamples = start;
            processPiece (part, pieceMidi, slotHead, mode);
        }
    }
}

void AudioRenderer::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                                  PieceMode mode)
{
    // The bypass gives the host's own input back, unfolded.
    bypass.takeInput (buffer, mode.bypassed);
    if (mode.foldToMono)
        SlotMixer::foldToMono (buffer);

    const bool measure = measuringLoad.load (std::memory_order_relaxed);
    if (crossfade.isFading())
    {
        auto& oldPath = crossfade.oldPathFor (buffer);
        processSlots (crossfade.fadingSlots(), oldPath, crossfade.oldPathMidi(), playHead, false);
        processSlots (chain.slotsForAudio(), buffer, midi, playHead, measure);
        crossfade.mixInto (buffer);
    }
    else
    {
        processSlots (chain.slotsForAudio(), buffer, midi, playHead, measure);
    }

    if (mode.foldToMono)
        SlotMixer::foldToMono (buffer);
    bypass.applyTo (buffer);
}

void AudioRenderer::processSlots (std::vector<ChainSlot>& slots, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  juce::AudioPlayHead* playHead, bool measure)
{
    const bool align = alignLatency.load (std::memory_order_relaxed);
    // One clock read per slot: each slot's time ends where the next one's begins.
    auto lastTick = measure ? CycleClock::now() : 0;
    for (auto& slot : slots)
    {
        if (! runSlot (slot, buffer, midi, playHead, align) || ! measure)
            continue;
        const auto tick = CycleClock::now();
        // Counters of different cores may differ by a little: never a negative time.
        slot.load.addBlock (tick > lastTick ? tick - lastTick : 0, buffer.getNumSamples());
        lastTick = tick;
    }
}

bool AudioRenderer::runSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                             juce::AudioPlayHead* playHead, bool align)
{
    const int numSamples = buffer.getNumSamples();
    const bool runs = slot.instance != nullptr && slot.prepared;
    const bool delays = runs && align && slot.alignDelay > 0 && slot.enabled;
    if (! delays)
        slot.dryDelay.forget(); // it misses this block
    if (! runs)
        return false;

    if (! slot.enabled)
        return drain (slot, numSamples, playHead);
    if (slot.isFadedOut())
    {
        // Skipped, but still as late as the latency the host compensates for.
        if (delays)
        {
            slot.dryDelay.write (buffer);
            slot.dryDelay.read (buffer, numSamples, slot.alignDelay);
        }
        drain (slot, numSamples, playHead);
        return true;
    }
    slot.instance->setPlayHead (playHead);
    processSlot (slot, buffer, midi, delays);
    return true;
}

void AudioRenderer::processSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool delayDry)
{
    const int n = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // A fully wet slot needs no copy of its input: the mix would give back the wet signal.
    // Its delay line still takes every block, so a ramp starting later mixes recent input.
    const bool fullyWet = SlotMixer::isSteadyFullyWet (slot);
    slot.drainSamplesLeft = slot.drainSamples;
    if (delayDry)
        slot.dryDelay.write (buffer);
    if (! fullyWet)
    {
        dryBuffer.setSize (n, numSamples, false, false, true);
        if (delayDry)
            slot.dryDelay.read (dryBuffer, numSamples, slot.alignDelay);
        else
            for (int c = 0; c < n; ++c)
                dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);
    }

    auto& toProcess = SlotMixer::prepareInput (*slot.instance, buffer, workBuffer);
    slot.instance->processBlock (toProcess, midi);

    if (fullyWet)
        SlotMixer::takeWet (buffer, toProcess);
    else
        SlotMixer::stepRampAndMix (slot, buffer, dryBuffer, toProcess);
}

bool AudioRenderer::drain (ChainSlot& slot, int numSamples, juce::AudioPlayHead* playHead)
{
    if (slot.drainSamplesLeft <= 0)
        return false;
    // The plug-in's output is not heard: only what it holds is played out.
    const int channels = SlotMixer::channelsNeeded (*slot.instance);
    workBuffer.setSize (juce::jmax (1, channels), numSamples, false, false, true);
    workBuffer.clear();
    drainMidi.clear();
    slot.instance->setPlayHead (playHead);
    slot.instance->processBlock (workBuffer, drainMidi);
    slot.drainSamplesLeft -= numSamples;
    return true;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> AudioRenderer::BlockPlayHead::getPosition() const
{
    if (offsetSamples == 0) // the whole block, or its first piece: as the host gave it
        return hostPosition;
    return PlayPosition::advancedBy (hostPosition, offsetSamples, sampleRate);
}
