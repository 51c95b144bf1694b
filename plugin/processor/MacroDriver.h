#pragma once

#include "AudioRenderer.h"

#include <array>

/** Moves the targets of the host's macros ("宏 N") on the audio thread: when a macro's value
    differs from the one last applied, each of its looked-up targets is set to its place in
    the target's range, in the block the host's change arrives with (no allocation, no lock
    beyond the chain lock the block holds).

    A value that was there before (at the first block, after a restore, after a learn) is
    adopted without moving anything: the plug-ins keep what their states hold until the macro
    moves.

    Threads: blockStarting on the audio thread under the chain lock; adoptCurrentValues and
    setActive from any thread (atomic flags). */
class MacroDriver : public AudioRenderer::BlockObserver
{
public:
    static constexpr int numMacros = MacroTarget::numMacros;
    using Macros = std::array<juce::AudioParameterFloat*, numMacros>;

    explicit MacroDriver (const Macros& macros);

    void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&) noexcept override;
    void adoptCurrentValues() noexcept { adoptPending = true; }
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
    // Audio thread only.
    std::array<float, numMacros> applied {};

    JUCE_DECLARE_NON_COPYABLE (MacroDriver)
};
