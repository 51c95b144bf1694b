#include "AudioRenderer.h"

#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "plugin/hosting/PlayPosition.h"

#include "SlotMixer.h"

namespace
{
/** Room kept for the events of one piece of a long block, so splitting never allocates. */
constexpr int pieceMidiBytes = 64 * 1024;
} // namespace

AudioRenderer::AudioRenderer (ChainModel& c, RampRouter& r) : chain (c), router (r) {}

void AudioRenderer::prepare (double newSampleRate, int newBlockSize, int numOutputChannels)
{
    const juce::ScopedLock sl (chain.getChainLock());
    sampleRate = newSampleRate;
    blockSize = juce::jmax (1, newBlockSize);

    auto& slots = chain.slotsForAudio();
    int workChannels = juce::jmax (numOutputChannels, 2);
    for (auto& slot : slots)
    {
        slot.sampleRate = newSampleRate;
        if (slot.instance != nullptr)
            workChannels = juce::jmax (workChannels, SlotMixer::channelsNeeded (*slot.instance));
    }

    dryBuffer.setSize (juce::jmax (numOutputChannels, 2), blockSize.load(), false, false, true);
    workBuffer.setSize (workChannels, blockSize.load(), false, false, true);
    pieceMidi.ensureSize (pieceMidiBytes);

    for (auto& slot : slots)
        if (slot.instance != nullptr)
            slot.instance->prepareToPlay (newSampleRate, blockSize.load());
}

void AudioRenderer::release()
{
    const juce::ScopedLock sl (chain.getChainLock());
    for (auto& slot : chain.slotsForAudio())
        if (slot.instance != nullptr)
            slot.instance->releaseResources();
}

void AudioRenderer::reserveFor (const ChainSlot& slot)
{
    if (slot.instance == nullptr)
        return;
    ensureWorkChannels (SlotMixer::channelsNeeded (*slot.instance));
    if (auto* sandboxed = dynamic_cast<SandboxedPluginInstance*> (slot.instance.get()))
        sandboxed->shareWaitBudget (&waitBudget);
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

void AudioRenderer::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                             bool foldToMono)
{
    // Only a flag here: the timer writes the trace line, the audio thread never touches a file.
    if (! firstBlockSeen.load (std::memory_order_relaxed))
        firstBlockSeen = true;

    const juce::ScopedLock sl (chain.getChainLock());
    waitBudget.beginBlock (buffer.getNumSamples(), sampleRate.load());
    router.exchange (chain.slotsForAudio());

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
    for (auto& slot : chain.slotsForAudio())
    {
        if (slot.instance == nullptr || ! slot.enabled || slot.isFadedOut())
            continue;
        slot.instance->setPlayHead (playHead);
        processSlot (slot, buffer, midi);
    }
}

void AudioRenderer::processSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // A fully wet slot needs no copy of its input: the mix would give back the wet signal.
    const bool fullyWet = SlotMixer::isSteadyFullyWet (slot);
    if (! fullyWet)
    {
        dryBuffer.setSize (n, numSamples, false, false, true);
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
