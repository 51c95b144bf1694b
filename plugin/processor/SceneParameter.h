#pragma once

#include "SceneRecall.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The host's "场景" parameter (ID "scene", steps 0 … 8, 0 for none), added after the ramps
    and macros: the host's value 1 … 8 recalls that scene in the next block, so automation
    replays to the block. A scene recalled anywhere else moves the parameter from the audio
    thread in the block it happens (the host receives it with the block), then the message
    thread wraps it in a gesture on the host's UI thread, so automation-write records it. The
    host's echo of a value announced within echoWindowMs is no command, so nothing loops.

    Threads: parameterValueChanged on whichever thread the host sets values (lock-free);
    blockStarting on the audio thread under the chain lock, after SceneRecall's; the timer,
    afterRestore and the constructor on the message thread. */
class SceneParameter : public AudioRenderer::BlockObserver,
                       private juce::AudioProcessorParameter::Listener,
                       private juce::Timer
{
public:
    static constexpr const char* parameterId = "scene";

    SceneParameter (juce::AudioProcessor& owner, SceneRecall& recall);
    ~SceneParameter() override;

    juce::AudioParameterInt& parameter() noexcept { return *scene; }

    void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&, int, double) noexcept override;
    /** Message thread, after a restore: the parameter shows no scene. */
    void afterRestore();

private:
    static constexpr juce::uint32 echoWindowMs = 250;

    SceneRecall& recall;
    juce::AudioParameterInt* scene = nullptr;
    // When each value was last announced (ms counter, 0 never), to know its echo.
    std::array<std::atomic<juce::uint32>, SceneBank::numScenes + 1> announcedAtMs;
    // Audio thread: the recall count the host was last told of.
    juce::uint32 reportedCount = 0;
    // Message thread: the recall count the last gesture was made for.
    juce::uint32 gesturedCount = 0;

    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;
    void announce (int number, bool asGesture);
    bool isEcho (int number) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (SceneParameter)
};
