/*
 * Learning passes through two phases: while settling, each parameter's moves are counted, and
 * afterwards the first move of an automatable parameter that moved at most once before ends it.
 * The timer only switches the phase; touched does both the counting and the choosing.
 */
#include "ParameterLearn.h"

#include "MacroTarget.h"

void ParameterLearn::start (juce::AudioPluginInstance& target, int uid, int macroNumber)
{
    cancel();
    instance = &target;
    slotUid = uid;
    macro = macroNumber;
    settling = true;
    movesWhileSettling.assign ((size_t) target.getParameters().size(), 0);
    startTimer (settleMs);
}

void ParameterLearn::cancel()
{
    stopTimer();
    instance = nullptr;
}

void ParameterLearn::timerCallback()
{
    stopTimer();
    settling = false;
}

void ParameterLearn::touched (const juce::AudioProcessor* source, int parameterIndex)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread() || instance == nullptr || source != instance
        || ! juce::isPositiveAndBelow (parameterIndex, (int) movesWhileSettling.size()))
        return;
    auto& moves = movesWhileSettling[(size_t) parameterIndex];
    if (settling)
    {
        moves = juce::jmin (moves + 1, 2);
        return;
    }
    // One late report (a state just restored, a sandbox catching up) is no sign of a meter.
    auto* parameter = instance->getParameters()[parameterIndex];
    if (moves > 1 || parameter == nullptr || ! parameter->isAutomatable())
        return;

    const auto id = MacroTarget::idOf (*parameter);
    const int uid = slotUid, number = macro;
    // Cancelling comes before the callback, so onLearnt runs with learning already over and may
    // start a new round without it being cleared on return.
    cancel();
    if (onLearnt != nullptr)
        onLearnt (uid, number, id);
}
