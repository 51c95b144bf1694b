#include "SandboxParameter.h"

SandboxParameter::SandboxParameter (int i, const SandboxSession::ParameterInfo& parameterInfo)
    : index (i), info (parameterInfo), value (parameterInfo.value), text (parameterInfo.text), textValue (parameterInfo.value)
{
}

void SandboxParameter::setValue (float newValue)
{
    value = juce::jlimit (0.0f, 1.0f, newValue);
    pendingSend = true;
    movedSinceKeptState = true;
}

void SandboxParameter::applyFromSandbox (float newValue, const juce::String& newText)
{
    // A change of the host's own that is still on its way wins over an older one coming back.
    if (pendingSend.load())
        return;
    value = newValue;
    movedSinceKeptState = true;
    {
        const juce::SpinLock::ScopedLockType lock (textLock);
        text = newText;
        textValue = newValue;
    }
    pendingNotice = true;
}

juce::String SandboxParameter::getText (float normalisedValue, int maximumStringLength) const
{
    {
        // The plug-in's own text is known for the value it last reported.
        const juce::SpinLock::ScopedLockType lock (textLock);
        if (normalisedValue == textValue && text.isNotEmpty())
            return text.substring (0, maximumStringLength);
    }
    return juce::String (normalisedValue, 3).substring (0, maximumStringLength);
}

float SandboxParameter::getValueForText (const juce::String& newText) const
{
    return juce::jlimit (0.0f, 1.0f, newText.getFloatValue());
}
