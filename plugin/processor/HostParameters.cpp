#include "HostParameters.h"

#include "plugin/common/UiText.h"

#include <cmath>

namespace
{
/** Set while this class itself moves a parameter, on the thread that moves it. */
thread_local bool announcing = false;

juce::String twoDigits (int number) { return juce::String (number).paddedLeft ('0', 2); }
} // namespace

HostParameters::HostParameters (juce::AudioProcessor& owner, ChainModel& c, std::function<void (int, bool)> follow)
    : chain (c), followPartner (std::move (follow))
{
    for (int n = 1; n <= numRamps; ++n)
    {
        auto ramp = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { rampParameterId (n), 1 },
                                                                UiText::str (UiText::rampParameterHead) + juce::String (n), false);
        ramps[(size_t) n - 1] = ramp.get();
        ramp->addListener (this);
        owner.addParameter (ramp.release());
        requests[(size_t) n - 1] = -1;
        hostEngaged[(size_t) n - 1] = -1;
        announced[(size_t) n - 1] = -1;
        announcedAtMs[(size_t) n - 1] = 0;
    }
    for (int n = 1; n <= numMacros; ++n)
    {
        auto macro = std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { macroParameterId (n), 1 }, UiText::str (UiText::macroParameterHead) + juce::String (n), juce::NormalisableRange<float> (0.0f, 1.0f),
            0.0f, juce::AudioParameterFloatAttributes().withStringFromValueFunction ([] (float v, int) {
                return juce::String (juce::roundToInt (v * 100.0f)) + "%";
            }).withValueFromStringFunction ([] (const juce::String& text) {
                return juce::jlimit (0.0f, 1.0f, text.trimCharactersAtEnd ("% ").getFloatValue() / 100.0f);
            }));
        macros[(size_t) n - 1] = macro.get();
        owner.addParameter (macro.release());
    }
    startTimerHz (25);
}

HostParameters::~HostParameters()
{
    stopTimer();
    for (auto* ramp : ramps)
        ramp->removeListener (this);
}

juce::String HostParameters::rampParameterId (int number) { return "ramp" + twoDigits (number); }
juce::String HostParameters::macroParameterId (int number) { return "macro" + twoDigits (number); }

int HostParameters::rampIndexOf (int parameterIndex) const
{
    for (int i = 0; i < numRamps; ++i)
        if (ramps[(size_t) i]->getParameterIndex() == parameterIndex)
            return i;
    return -1;
}

//============================================================================== host to chain
void HostParameters::parameterValueChanged (int parameterIndex, float newValue)
{
    const int i = rampIndexOf (parameterIndex);
    if (i < 0 || announcing || ! std::isfinite (newValue))
        return;
    const int value = newValue >= 0.5f ? 1 : 0;
    // The host hands back what was announced to it: not a command.
    if (value == announced[(size_t) i].load()
        && juce::Time::getMillisecondCounter() - announcedAtMs[(size_t) i].load() < echoWindowMs)
        return;
    announced[(size_t) i] = -1; // the host has spoken since: its next value is a command too
    requests[(size_t) i] = value;
    pendingMask.fetch_or (1u << i);
}

void HostParameters::blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&) noexcept
{
    const bool guarded = restoreGuard.load (std::memory_order_relaxed);
    if (pendingMask.load (std::memory_order_relaxed) != 0)
        applyRequests (slots, guarded);

    const auto engaged = engagedMask (slots);
    if (guarded)
        restoreGuard = false; // the restored states are what the host was told
    else if (const auto changed = engaged ^ reportedMask; changed != 0)
        for (int i = 0; i < numRamps; ++i)
            if ((changed & (1u << i)) != 0)
                announce (i + 1, (engaged & (1u << i)) != 0, false);
    reportedMask = engaged;
}

juce::uint32 HostParameters::engagedMask (const std::vector<ChainSlot>& slots) noexcept
{
    juce::uint32 mask = 0;
    for (const auto& slot : slots)
        if (slot.rampNumber > 0 && slot.rampEngaged.load())
            mask |= 1u << (slot.rampNumber - 1);
    return mask;
}

void HostParameters::applyRequests (std::vector<ChainSlot>& slots, bool guarded) noexcept
{
    const auto mask = pendingMask.exchange (0);
    for (int i = 0; i < numRamps; ++i)
    {
        if ((mask & (1u << i)) == 0)
            continue;
        const int request = requests[(size_t) i].exchange (-1);
        if (request < 0)
            continue;
        for (auto& slot : slots)
        {
            if (slot.rampNumber != i + 1)
                continue;
            // Right after a restore, a value that contradicts the restored state is the
            // host's stored one arriving late, not a command.
            const bool engage = request == 1;
            if (engage != slot.rampEngaged.load() && ! guarded && slot.requestEngaged (engage))
            {
                hostEngaged[(size_t) i] = request;
                reportedMask = engage ? (reportedMask | (1u << i)) : (reportedMask & ~(1u << i)); // the host knows
            }
            break;
        }
    }
}

//============================================================================== chain to host
void HostParameters::timerCallback()
{
    for (int n = 1; n <= numRamps; ++n)
    {
        const auto i = (size_t) n - 1;
        const int index = chain.findSlotByRampNumber (n);
        if (const int byHost = hostEngaged[i].exchange (-1); byHost >= 0)
        {
            gestured[i] = byHost == 1; // the host moved it: no gesture of ours
            if (index >= 0 && followPartner)
                followPartner (index, byHost == 1);
            continue;
        }
        // A number no slot has is left as it is; a host request not applied yet wins.
        if (index < 0 || (pendingMask.load() & (1u << i)) != 0)
            continue;
        // The audio thread announced the value in its block; a gesture around it tells
        // hosts recording automation that it was a performance.
        if (const bool engaged = chain.isRampEngaged (index); engaged != gestured[i])
        {
            gestured[i] = engaged;
            announce (n, engaged, true);
        }
    }
}

void HostParameters::announce (int number, bool engaged, bool asGesture)
{
    const auto i = (size_t) number - 1;
    announced[i] = engaged ? 1 : 0;
    announcedAtMs[i] = juce::Time::getMillisecondCounter();
    announcing = true;
    auto& parameter = *ramps[i];
    if (asGesture)
        parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (engaged ? 1.0f : 0.0f);
    if (asGesture)
        parameter.endChangeGesture();
    announcing = false;
}

void HostParameters::afterRestore()
{
    restoreGuard = true;
    for (int n = 1; n <= numRamps; ++n)
    {
        requests[(size_t) n - 1] = -1;
        hostEngaged[(size_t) n - 1] = -1;
        const int index = chain.findSlotByRampNumber (n);
        const bool engaged = index >= 0 && chain.isRampEngaged (index);
        gestured[(size_t) n - 1] = engaged;
        announce (n, engaged, false);
    }
    pendingMask = 0;
}
