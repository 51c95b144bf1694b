#include "AudioRenderer.h"

#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "plugin/hosting/PlayPosition.h"

#include "CycleClock.h"
#include "SlotMixer.h"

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
        crossfade.prepare (numChannels, blockSize.load(), newSampleRate);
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
        sandboxed->shareWaitBudget (&waitBudget);
}

void AudioRenderer::refreshDelays()
{
    const juce::ScopedLock sl (chain.getChainLock());
    for (auto& slot : chain.slotsForAudio())
        refreshDelay (slot);
}

void AudioRenderer::refreshDelay (ChainSlot& slot)
{
    const int latency = slot.instance != nullptr ? slot.instance->getLatencySamples() : 0;
    slot.alignDelay = juce::jlimit (0, SlotDelayLine::maxDelaySamples, latency);
    if (slot.alignDelay > 0)
        slot.dryDelay.reserve (numChannels, slot.alignDelay, blockSize.load());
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
                             bool foldToMono)
{
    // Only a flag here: the timer writes the trace line, the audio thread never touches a file.
    if (! firstBlockSeen.load (std::memory_order_relaxed))
        firstBlockSeen = true;

    const juce::ScopedLock sl (chain.getChainLock());
    auto& slots = chain.slotsForAudio();
    router.exchange (slots);
    for (auto* observer : blockObservers)
        if (observer != nullptr)
            observer->blockStarting (slots, midi);
    if (slots.empty() && ! crossfade.isFading())
    {
        // Nothing to run: no position to ask, no sandbox to wait for.
        if (foldToMono)
            SlotMixer::foldToMono (buffer);
        return;
    }
    waitBudget.beginBlock (buffer.getNumSamples(), sampleRate.load());

    if (foldToMono)
        SlotMixer::foldToMono (buffer);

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
        processPiece (buffer, midi, slotHead);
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
            processPiece (part, pieceMidi, slotHead);
        }
    }

    if (foldToMono)
        SlotMixer::foldToMono (buffer);
}

void AudioRenderer::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead)
{
    if (crossfade.isFading())
    {
        auto& oldPath = crossfade.oldPathFor (buffer);
        processSlots (crossfade.fadingSlots(), oldPath, crossfade.oldPathMidi(), playHead, false);
        processSlots (chain.slotsForAudio(), buffer, midi, playHead, measuringLoad.load (std::memory_order_relaxed));
        crossfade.mixInto (buffer);
        return;
    }
    processSlots (chain.slotsForAudio(), buffer, midi, playHead, measuringLoad.load (std::memory_order_relaxed));
}

void AudioRenderer::processSlots (std::vector<ChainSlot>& slots, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                  juce::AudioPlayHead* playHead, bool measure)
{
    const bool align = alignLatency.load (std::memory_order_relaxed);
    const int numSamples = buffer.getNumSamples();
    // One clock read per slot: each slot's time ends where the next one's begins.
    auto lastTick = measure ? CycleClock::now() : 0;
    for (auto& slot : slots)
    {
        if (slot.instance == nullptr || ! slot.enabled || ! slot.prepared)
            continue;
        const bool delays = align && slot.alignDelay > 0;
        if (slot.isFadedOut())
        {
            // Skipped, but still as late as the latency the host compensates for.
            if (delays)
            {
                slot.dryDelay.write (buffer);
                slot.dryDelay.read (buffer, numSamples, slot.alignDelay);
            }
        }
        else
        {
            slot.instance->setPlayHead (playHead);
            processSlot (slot, buffer, midi, delays);
        }
        if (measure)
        {
            const auto tick = CycleClock::now();
            // Counters of different cores may differ by a little: never a negative time.
            slot.load.addBlock (tick > lastTick ? tick - lastTick : 0, numSamples);
            lastTick = tick;
        }
    }
}

void AudioRenderer::processSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool delayDry)
{
    const int n = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // A fully wet slot needs no copy of its input: the mix would give back the wet signal.
    // Its delay line still takes every block, so a ramp starting later mixes recent input.
    const bool fullyWet = SlotMixer::isSteadyFullyWet (slot);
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

juce::Optional<juce::AudioPlayHead::PositionInfo> AudioRenderer::BlockPlayHead::getPosition() const
{
    return PlayPosition::advancedBy (hostPosition, offsetSamples, sampleRate);
}
