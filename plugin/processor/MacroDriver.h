#pragma once

#include "AudioRenderer.h"

#include <array>

/** Moves the targets of the host's macros ("宏 N") on the audio thread: when a macro's value
    differs from the one last applied, each of its looked-up targets is set to its place in
    the target's range, in the block the host's change arrives with (no allocation, no lock
    beyond the chain lock the block holds).

    A value that was there before (at the first block, after a learn, when targets appear) is
    adopted without moving anything: the plug-ins keep what their states hold until the macro
    moves. After a restore the values the state carried are the ones adopted, so a different
    value the host sends with the first blocks (its automation at the play head) moves the
    targets at once; only a host's value it had sent before the state, arriving again in the
    first block after it, is adopted as stale.

    Threads: blockStarting on the audio thread under the chain lock; adoptRestored under the
    chain lock (the restore's values and the driver's adoption are one step for the audio
    thread); adoptCurrentValues and setActive from any thread (atomic flags). */
class MacroDriver : public AudioRenderer::BlockObserver
{
public:
    static constexpr int numMacros = MacroTarget::numMacros;
    using Macros = std::array<juce::AudioParameterFloat*, numMacros>;
    using Values = std::array<float, numMacros>;

    explicit MacroDriver (const Macros& macros);

    void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&, int, double) noexcept override;
    void adoptCurrentValues() noexcept { adoptPending = true; }
    /** Under the chain lock: restored are the values the plug-ins' states match; stale the
        host's values from before the state (NaN: none). */
    void adoptRestored (const Values& restored, const Values& stale) noexcept;
    /** Whether any slot has a target: without one, a block does not even look at the macros
        (the values found when targets appear are adopted). */
    void setActive (bool anyTargets) noexcept
    {
        if (anyTargets && ! active.load())
            adoptPending = true;
        active = anyTargets;
    }

private:
    const Macros macros;
    std::atomic<bool> adoptPending { true }, active { false };
    // Under the chain lock: a restore the next block takes up.
    bool restorePending = false;
    Values restoredValues {}, staleValues {};
    // Audio thread only.
    Values applied {};

    JUCE_DECLARE_NON_COPYABLE (MacroDriver)
};
