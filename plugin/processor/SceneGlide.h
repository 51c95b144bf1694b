#pragma once

#include "MacroTarget.h"

#include <array>

/** The macros' way from where they were to a recalled scene's values: a straight line over
    the scene's transition time, stepped once per host block (the value at each block's end).

    Threads: the audio thread only, or any thread under the chain lock (a recall from the
    message thread starts it there); no allocation, no lock of its own. */
class SceneGlide
{
public:
    static constexpr int numMacros = MacroTarget::numMacros;
    using Values = std::array<float, numMacros>;

    /** From from to to over the given samples (0: at the next step). */
    void start (const Values& from, const Values& to, juce::int64 totalSamples) noexcept;
    void stop() noexcept { gliding = false; }
    bool isGliding() const noexcept { return gliding; }
    /** Moves on by a block of numSamples; the values at its end. */
    const Values& advance (int numSamples) noexcept;

private:
    Values origin {}, target {}, current {};
    juce::int64 total = 0, done = 0;
    bool gliding = false;
};
