#pragma once

#include "ChainCrossfade.h"
#include "ChainModel.h"
#include "HostBypass.h"
#include "RampRouter.h"
#include "SlotPreparer.h"
#include "plugin/sandbox/SandboxWaitBudget.h"

#include <array>

/** Runs the host's block through the chain: ramp-channel exchange, mono folding, and each
    slot's plug-in mixed back by its wet share. Host blocks longer than announced are cut
    into announced-size pieces, so the audio thread never grows a buffer; the host's play
    head (shifted for each piece) and its offline mode reach every hosted plug-in. Slots run
    in sandboxes share one wait budget per host block. While someone watches (an open
    editor), each slot's time in a block (from the cheapest clock, one read per slot) goes to
    its load meter. A slot no longer heard (faded out or switched off) is given silence for its
    latency and tail, so that it starts clean when it is heard again; the host's bypass is the
    input as late as the chain (HostBypass).

    Threads: prepare and release run on the message thread or the host's thread, the
    plug-ins' own preparation on the message thread (SlotPreparer); reserveFor runs under the
    chain lock; process runs on the audio thread and holds the chain lock for
    the whole block. The first-block flag is atomic and read by the timer. */
class AudioRenderer
{
public:
    /** Told of every host block on the audio thread, under the chain lock, once the ramp
        channel's commands are in and before any slot runs. */
    struct BlockObserver
    {
        virtual ~BlockObserver() = default;
        /** The host block's MIDI and length, for what moves with time. */
        virtual void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer& midi, int numSamples,
                                    double sampleRate) noexcept = 0;
    };

    AudioRenderer (ChainModel& chain, RampRouter& router);

    /** Message thread: the plug-ins were prepared after the host stopped waiting for them. */
    std::function<void()> onPreparedLate;

    void prepare (double sampleRate, int blockSize, int numOutputChannels);
    void release();
    /** Under the chain lock, before a slot becomes visible: room for its plug-in's channels,
        and the chain's wait budget for a sandboxed one. */
    void reserveFor (ChainSlot& slot);

    /** Under the chain lock's protection, after any change of a slot's latency: each slot's
        dry delay follows its plug-in's latency, and the bypass the chain's, with room made
        here, never on the audio thread; each slot's drain follows its latency and tail. */
    void refreshDelays();
    /** Message thread: plug-ins tell no one when their tail changes, so each slot's drain
        follows its tail as read now. */
    void refreshTails();
    /** Whether each processed slot's dry share, and a skipped slot's signal, is delayed by the
        slot's latency. Any thread. */
    void setAlignLatency (bool shouldAlign) noexcept { alignLatency = shouldAlign; }
    bool isAligningLatency() const noexcept { return alignLatency.load(); }
    /** Whether each slot's time is measured (only while its figures are shown). Any thread. */
    void setMeasuringLoad (bool shouldMeasure) noexcept { measuringLoad = shouldMeasure; }

    /** Under the chain lock, as a restore's chain takes the place of these slots: they fade
        out under the new chain when they could be heard. */
    void retire (std::vector<ChainSlot>&& old);
    /** Message thread: retired slots no block will touch again, to be disposed of
        (everything: the fading ones too). */
    std::vector<ChainSlot> takeRetired (bool everything = false);

    /** Before the first block; observers are told in the order they were added. */
    void addBlockObserver (BlockObserver& observer) noexcept;

    /** Audio thread. While the host bypasses, the chain still runs (unheard) and its
        observers are told; the output is the input as late as the chain's latency. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                  bool foldToMono, bool bypassed = false);

    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    /** Timer: whether a block was processed since the last call answered true once. */
    bool takeFirstBlockSeen() noexcept;

private:
    /** The host's position, asked once per block and handed to every slot (asking the host
        once per slot costs more than some plug-ins' whole block); shifted for the pieces of a
        long block. */
    class BlockPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> hostPosition;
        juce::int64 offsetSamples = 0;
        double sampleRate = 44100.0;
        juce::Optional<PositionInfo> getPosition() const override;
    };

    ChainModel& chain;
    RampRouter& router;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 512 };
    juce::AudioBuffer<float> dryBuffer, workBuffer;
    juce::MidiBuffer pieceMidi;
    BlockPlayHead blockHead;
    SandboxWaitBudget waitBudget;
    SlotPreparer preparer;
    ChainCrossfade crossfade;
    HostBypass bypass;
    juce::MidiBuffer drainMidi;
    std::array<BlockObserver*, 8> blockObservers {};
    std::atomic<bool> firstBlockSeen { false }, alignLatency { true }, measuringLoad { false };
    int numChannels = 2;
    bool firstBlockReported = false;
    /** Under the chain lock: a sandboxed slot has been handed the wait budget (it stays set,
        for the slots that fade out after they left the chain too). */
    bool budgetShared = false;

    struct PieceMode
    {
        bool foldToMono, bypassed;
    };

    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead,
                       PieceMode mode);
    void processSlots (std::vector<ChainSlot>& slots, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                       juce::AudioPlayHead* playHead, bool measure);
    /** One slot's share of the piece: processed, skipped or drained; false when nothing ran. */
    bool runSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                  juce::AudioPlayHead* playHead, bool align);
    void processSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool delayDry);
    void refreshDelay (ChainSlot& slot);
    void refreshDrain (ChainSlot& slot);
    /** A slot no longer heard plays out what it holds into silence; false once it is done. */
    bool drain (ChainSlot& slot, int numSamples, juce::AudioPlayHead* playHead);
    void ensureWorkChannels (int channels);

    JUCE_DECLARE_NON_COPYABLE (AudioRenderer)
};
