#pragma once

#include "ChainSlot.h"

#include <vector>

/** The chain a restore replaced, faded out under the new one: for a few milliseconds both
    run on the same input and the output goes over from the old to the new, so a restore
    into a playing instance never clicks. The old slots are then handed back for disposal
    on the message thread (at once when the instance does not play or the chain was empty).

    Threads: retire and takeDisposable on the message thread under the chain lock; the rest
    on the audio thread under the chain lock; prepare under the chain lock. */
class ChainCrossfade
{
public:
    static constexpr double fadeMs = 10.0;
    /** A fade that no block finished in this long (the host stopped processing) ends anyway. */
    static constexpr juce::uint32 maxWaitMs = 1000;

    void prepare (int numChannels, int blockSize, double sampleRate);
    void release() noexcept { active = false; }

    /** The slots the chain had; faded out under the new chain while the instance plays. */
    void retire (std::vector<ChainSlot>&& old);
    /** Slots no block will touch again, for the caller to release and destroy; everything:
        the fading ones too (the instance is going). */
    std::vector<ChainSlot> takeDisposable (bool everything = false);

    bool isFading() const noexcept { return fadeSamplesLeft > 0; }
    std::vector<ChainSlot>& fadingSlots() noexcept { return fading; }
    /** A copy of the piece's input for the old slots to run on. */
    juce::AudioBuffer<float>& oldPathFor (const juce::AudioBuffer<float>& input) noexcept;
    juce::MidiBuffer& oldPathMidi() noexcept;
    /** output (the new chain's) becomes the mix of the old path into it; the fade advances. */
    void mixInto (juce::AudioBuffer<float>& output) noexcept;

private:
    std::vector<ChainSlot> fading, disposable;
    juce::AudioBuffer<float> oldPath;
    juce::MidiBuffer silentMidi;
    int fadeSamples = 441, fadeSamplesLeft = 0;
    bool active = false;
    juce::uint32 retiredAtMs = 0;
};
