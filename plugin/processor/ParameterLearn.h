#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Waits for the user to touch a parameter of one plug-in: the first automatable parameter
    whose gesture begins or whose value the plug-in moves on the message thread. Parameters that
    keep moving by themselves in the first moments (meters, followers) are never taken, nor are
    moves made from the audio thread.

    It listens to nothing itself: whoever already listens to the hosted plug-ins hands it what
    they hear (touched), so an instance that goes is never left with a listener of ours.

    Threads: touched from any thread (only the message thread's reports count); the rest on
    the message thread. */
class ParameterLearn : private juce::Timer
{
public:
    /** The learnt parameter's ID (MacroTarget::idOf), with the slot and macro learn was started for. */
    std::function<void (int slotUid, int macro, const juce::String& parameterId)> onLearnt;

    ParameterLearn() = default;
    ~ParameterLearn() override { cancel(); }

    /** A parameter of some hosted plug-in changed or began a gesture. */
    void touched (const juce::AudioProcessor* source, int parameterIndex);

    void start (juce::AudioPluginInstance& instance, int slotUid, int macro);
    void cancel();
    bool isLearning() const noexcept { return instance != nullptr; }
    int getSlotUid() const noexcept { return isLearning() ? slotUid : 0; }
    int getMacro() const noexcept { return isLearning() ? macro : 0; }
    const juce::AudioPluginInstance* getInstance() const noexcept { return instance; }

private:
    /** What moves within this long of the start moves by itself: nobody reaches a plug-in's
        window that fast after choosing a menu item. */
    static constexpr int settleMs = 300;

    juce::AudioPluginInstance* instance = nullptr;
    int slotUid = 0, macro = 0;
    bool settling = false;
    /** How often each parameter moved while settling (counted up to 2: more than once is a meter). */
    std::vector<int> movesWhileSettling;

    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (ParameterLearn)
};
