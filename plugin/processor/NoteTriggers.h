#pragma once

#include "AudioRenderer.h"

#include <functional>

/** MIDI notes that engage slots' ramps, matched in the host's MIDI of each block: a toggling
    slot flips on each press, a momentary one is engaged while its key is held. A note learnt
    for a slot is the next note-on of any channel; that press only teaches.

    Threads: blockStarting on the audio thread under the chain lock (reads raw bytes: no
    allocation, no lock); everything else on the message thread, whose timer lets bound
    partners follow and tells of a learnt note. */
class NoteTriggers : public AudioRenderer::BlockObserver, private juce::Timer
{
public:
    /** followPartner(index, engage): a note engaged or disengaged the slot at index. */
    NoteTriggers (ChainModel& chain, std::function<void (int, bool)> followPartner);
    ~NoteTriggers() override;

    void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer& midi, int, double) noexcept override;

    /** The next note-on becomes the slot's trigger (one slot learns at a time). */
    void startLearning (int slotUid) noexcept { learningUid = slotUid; }
    void cancelLearning() noexcept { learningUid = 0; }
    int getLearningUid() const noexcept { return learningUid.load(); }
    /** Message thread: a note was learnt. */
    std::function<void()> onLearnt;

private:
    ChainModel& chain;
    std::function<void (int, bool)> followPartner;
    std::atomic<int> learningUid { 0 };
    std::atomic<bool> learnt { false };

    void noteOn (std::vector<ChainSlot>& slots, int note, int channel) noexcept;
    void noteOff (std::vector<ChainSlot>& slots, int note, int channel) noexcept;
    static void engage (ChainSlot& slot, bool on) noexcept;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (NoteTriggers)
};
