#include "SceneParameter.h"

#include "HostThread.h"
#include "plugin/common/UiText.h"

#include <cmath>

namespace
{
/** Set while this class itself moves the parameter, on the thread that moves it. */
thread_local bool sceneAnnouncing = false;

/** Steps a host shows as such: the framework's whole numbers are continuous to a host. */
class SceneNumberParameter : public juce::AudioParameterInt
{
public:
    using juce::AudioParameterInt::AudioParameterInt;
    bool isDiscrete() const override { return true; }
};
} // namespace

SceneParameter::SceneParameter (juce::AudioProcessor& owner, SceneRecall& r) : recall (r)
{
    auto parameter = std::make_unique<SceneNumberParameter> (
        juce::ParameterID { parameterId, 1 }, UiText::str (UiText::sceneParameter), 0, SceneBank::numScenes, 0,
        juce::AudioParameterIntAttributes().withStringFromValueFunction ([] (int v, int) {
            return v == 0 ? UiText::str (UiText::sceneNone) : juce::String (v);
        }));
    scene = parameter.get();
    scene->addListener (this);
    owner.addParameter (parameter.release());
    for (auto& at : announcedAtMs)
        at = 0;
    startTimerHz (25);
}

SceneParameter::~SceneParameter()
{
    stopTimer();
    scene->removeListener (this);
}

void SceneParameter::parameterValueChanged (int, float newValue)
{
    if (sceneAnnouncing || ! std::isfinite (newValue))
        return;
    const int number = juce::roundToInt (juce::jlimit (0.0f, 1.0f, newValue) * (float) SceneBank::numScenes);
    // The host hands back something announced to it: not a command.
    if (number == 0 || isEcho (number))
        return;
    for (auto& at : announcedAtMs) // the host has spoken since: its next value is a command too
        at = 0;
    recall.request (number, true);
}

bool SceneParameter::isEcho (int number) const noexcept
{
    const auto at = announcedAtMs[(size_t) number].load();
    return at != 0 && juce::Time::getMillisecondCounter() - at < echoWindowMs;
}

void SceneParameter::blockStarting (std::vector<ChainSlot>&, const juce::MidiBuffer&, int, double) noexcept
{
    const auto count = recall.getRecallCount();
    if (count == reportedCount)
        return;
    reportedCount = count;
    if (! recall.wasLastRecallFromHost())
        announce (recall.getRecalled(), false);
}

void SceneParameter::timerCallback()
{
    const auto count = recall.getRecallCount();
    if (count == gesturedCount)
        return;
    gesturedCount = count;
    // Off the host's thread a gesture is dropped: the block has already told the host.
    if (! recall.wasLastRecallFromHost() && HostThread::isHostsUiThread())
        announce (recall.getRecalled(), true);
}

void SceneParameter::announce (int number, bool asGesture)
{
    announcedAtMs[(size_t) number] = juce::jmax (1u, juce::Time::getMillisecondCounter());
    const juce::ScopedValueSetter<bool> self (sceneAnnouncing, true);
    if (asGesture)
        scene->beginChangeGesture();
    scene->setValueNotifyingHost (scene->getNormalisableRange().convertTo0to1 ((float) number));
    if (asGesture)
        scene->endChangeGesture();
}

void SceneParameter::afterRestore()
{
    const juce::ScopedValueSetter<bool> self (sceneAnnouncing, true);
    static_cast<juce::AudioProcessorParameter&> (*scene).setValue (0.0f);
    gesturedCount = recall.getRecallCount();
}
