#pragma once

#include "SandboxSession.h"

/** A parameter of a sandboxed plug-in as the host sees it. Its value is kept here: the host's
    changes are marked for sending (takePendingSend), the sandbox's are applied with
    applyFromSandbox and announced on the message thread (takePendingNotice).
    Values are atomic; the shown text is guarded by textLock. */
class SandboxParameter : public juce::HostedAudioProcessorParameter
{
public:
    SandboxParameter (int index, const SandboxSession::ParameterInfo& info);

    float getValue() const override { return value.load(); }
    /** The host's change (any thread): kept and marked for the sandbox. */
    void setValue (float newValue) override;
    float getDefaultValue() const override { return info.defaultValue; }
    juce::String getName (int maximumStringLength) const override { return info.name.substring (0, maximumStringLength); }
    juce::String getLabel() const override { return info.label; }
    int getNumSteps() const override { return info.numSteps > 0 ? info.numSteps : AudioProcessorParameter::getNumSteps(); }
    bool isDiscrete() const override { return info.discrete; }
    bool isBoolean() const override { return info.boolean; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    juce::String getParameterID() const override { return info.id; }

    /** The sandbox's change (pipe thread): kept, not sent back, announced later. */
    void applyFromSandbox (float newValue, const juce::String& text);
    bool takePendingSend() noexcept { return pendingSend.exchange (false); }
    bool takePendingNotice() noexcept { return pendingNotice.exchange (false); }
    /** Whether the value moved since the host last kept the plug-in's state (which then does
        not hold it). */
    bool hasMovedSinceKeptState() const noexcept { return movedSinceKeptState.load(); }
    void stateKept() noexcept { movedSinceKeptState = false; }

private:
    const int index;
    const SandboxSession::ParameterInfo info;
    std::atomic<float> value;
    std::atomic<bool> pendingSend { false }, pendingNotice { false }, movedSinceKeptState { false };
    juce::SpinLock textLock;
    juce::String text;
    float textValue;
};
