#include "SceneGlide.h"

void SceneGlide::start (const Values& from, const Values& to, juce::int64 totalSamples) noexcept
{
    origin = from;
    target = to;
    current = from;
    total = juce::jmax ((juce::int64) 0, totalSamples);
    done = 0;
    gliding = true;
}

const SceneGlide::Values& SceneGlide::advance (int numSamples) noexcept
{
    if (! gliding)
        return current;
    done += juce::jmax (0, numSamples);
    if (done >= total)
    {
        current = target;
        gliding = false;
        return current;
    }
    const auto share = (float) ((double) done / (double) total);
    for (size_t m = 0; m < current.size(); ++m)
        current[m] = origin[m] + (target[m] - origin[m]) * share;
    return current;
}
