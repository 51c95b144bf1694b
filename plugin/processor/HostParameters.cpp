#include "HostParameters.h"

#include "HostThread.h"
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
        const auto i = (size_t) n - 1;
        requests[i] = none;
        hostEngaged[i] = none;
        hostRamp[i] = none;
        rampBeforeState[i] = none;
        for (auto& at : announcedAtMs[i])
            at = 0;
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
        hostMacro[(size_t) n - 1] = std::numeric_limits<float>::quiet_NaN();
        macroBeforeState[(size_t) n - 1] = std::numeric_limits<float>::quiet_NaN();
        macro->addListener (this);
        owner.addParameter (macro.release());
    }
    startTimerHz (25);
}

HostParameters::~HostParameters()
{
    stopTimer();
    for (auto* ramp : ramps)
        ramp->removeListener (this);
    for (auto* macro : macros)
        macro->removeListener (this);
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
    if (announcing || ! std::isfinite (newValue))
        return;
    for (int m = 0; m < numMacros; ++m)
        if (macros[(size_t) m]->getParameterIndex() == parameterIndex)
        {
            hostMacro[(size_t) m] = newValue;
            macrosSinceState.fetch_or (1u << m);
            return;
        }
    const int i = rampIndexOf (parameterIndex);
    if (i < 0)
        return;
    const int value = newValue >= 0.5f ? 1 : 0;
    hostRamp[(size_t) i] = value;
    rampsSinceState.fetch_or (1u << i);
    // The host hands back something announced to it: not a command.
    if (isEcho ((size_t) i, value))
        return;
    for (auto& at : announcedAtMs[(size_t) i]) // the host has spoken since: its next value is a command too
        at = 0;
    requests[(size_t) i] = value;
    pendingMask.fetch_or (1u << i);
}

bool HostParameters::isEcho (size_t index, int value) const noexcept
{
    const auto at = announcedAtMs[index][(size_t) value].load();
    return at != 0 && juce::Time::getMillisecondCounter() - at < echoWindowMs;
}

void HostParameters::blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&, int, double) noexcept
{
    const bool guarded = std::exchange (restoreGuard, false);
    if (pendingMask.load (std::memory_order_relaxed) != 0)
        applyRequests (slots, guarded);

    const auto engaged = engagedMask (slots);
    // A restore announces every number from here when it could not on the host's thread.
    const auto changed = (engaged ^ reportedMask) | std::exchange (rampsToAnnounce, 0u);
    if (changed != 0) // most blocks: nothing to tell, no numbers to look through
        for (int i = 0; i < numRamps; ++i)
            if ((changed & (1u << i)) != 0)
                announce (i + 1, (engaged & (1u << i)) != 0, false);
    reportedMask = engaged;
    if (const auto macrosDue = std::exchange (macrosToAnnounce, 0u); macrosDue != 0)
        for (int m = 0; m < numMacros; ++m)
            if ((macrosDue & (1u << m)) != 0)
                announceMacro (m + 1);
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
            // Right after a restore, the value the host had before the state is its stored
            // one arriving late, not a command; any other is its automation, which wins
            // from the first sample, as if the state had carried it.
            const bool engage = request == 1;
            if (guarded && request == rampBeforeState[(size_t) i].load())
                break;
            if (engage != slot.rampEngaged.load() && slot.requestEngaged (engage))
            {
                if (guarded)
                    slot.requestRamp (engage ? 1.0f : 0.0f, 0.0);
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
    // Off the host's thread a gesture is dropped: the block has already told the host.
    const bool hostsThread = HostThread::isHostsUiThread();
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
            if (hostsThread)
                announce (n, engaged, true);
        }
    }
}

void HostParameters::announce (int number, bool engaged, bool asGesture)
{
    const auto i = (size_t) number - 1;
    announcedAtMs[i][engaged ? 1 : 0] = juce::jmax (1u, juce::Time::getMillisecondCounter());
    announcing = true;
    auto& parameter = *ramps[i];
    if (asGesture)
        parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (engaged ? 1.0f : 0.0f);
    if (asGesture)
        parameter.endChangeGesture();
    announcing = false;
}

void HostParameters::moveMacro (int number, float value) noexcept
{
    auto& parameter = *macros[(size_t) number - 1];
    const juce::ScopedValueSetter<bool> self (announcing, true);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

void HostParameters::announceMacro (int number)
{
    auto& parameter = *macros[(size_t) number - 1];
    const juce::ScopedValueSetter<bool> self (announcing, true);
    parameter.setValueNotifyingHost (parameter.get());
}

//============================================================================== restore
void HostParameters::stateArriving() noexcept
{
    for (size_t i = 0; i < (size_t) numRamps; ++i)
    {
        rampBeforeState[i] = hostRamp[i].load();
        requests[i] = none; // the state overrules what the host asked before it
    }
    for (size_t m = 0; m < (size_t) numMacros; ++m)
        macroBeforeState[m] = hostMacro[m].load();
    rampsSinceState = 0;
    macrosSinceState = 0;
}

void HostParameters::afterRestore (const std::optional<MacroDriver::Values>& macroValues, MacroDriver& driver)
{
    const bool announceNow = HostThread::isHostsUiThread();
    juce::uint32 engaged = 0;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        engaged = publishRestore (macroValues, driver, announceNow);
    }
    // Outside the chain lock: a host may call back while it is told.
    if (announceNow)
    {
        for (int n = 1; n <= numRamps; ++n)
            announce (n, (engaged & (1u << (n - 1))) != 0, false);
        for (int n = 1; n <= numMacros; ++n)
            announceMacro (n);
    }
}

juce::uint32 HostParameters::publishRestore (const std::optional<MacroDriver::Values>& macroValues, MacroDriver& driver,
                                             bool announceNow)
{
    const juce::ScopedValueSetter<bool> self (announcing, true);
    // What the host sent while the state was being restored came after it: it is repeated.
    const auto rampsSince = rampsSinceState.load();
    juce::uint32 engaged = 0;
    for (int n = 1; n <= numRamps; ++n)
    {
        const auto i = (size_t) n - 1;
        hostEngaged[i] = none;
        const int index = chain.findSlotByRampNumber (n);
        const bool on = index >= 0 && chain.isRampEngaged (index);
        engaged |= on ? 1u << i : 0u;
        gestured[i] = on;
        static_cast<juce::AudioProcessorParameter&> (*ramps[i]).setValue (on ? 1.0f : 0.0f);
        if ((rampsSince & (1u << i)) != 0 && hostRamp[i].load() != none)
        {
            requests[i] = hostRamp[i].load();
            pendingMask.fetch_or (1u << i);
        }
    }

    MacroDriver::Values restored {}, stale {};
    const auto macrosSince = macrosSinceState.load();
    for (int n = 1; n <= numMacros; ++n)
    {
        const auto m = (size_t) n - 1;
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*macros[m]);
        restored[m] = macroValues.has_value() ? (*macroValues)[m] : macros[m]->get();
        stale[m] = macroBeforeState[m].load();
        if ((macrosSince & (1u << m)) == 0 || ! std::isfinite (hostMacro[m].load()))
            parameter.setValue (restored[m]);
    }
    driver.adoptRestored (restored, stale);

    reportedMask = engaged;
    restoreGuard = true;
    rampsToAnnounce = announceNow ? 0u : (1u << numRamps) - 1;
    macrosToAnnounce = announceNow ? 0u : (1u << numMacros) - 1;
    return engaged;
}
