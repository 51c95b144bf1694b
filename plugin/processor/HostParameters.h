#pragma once

#include "AudioRenderer.h"
#include "ChainModel.h"
#include "MacroDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <functional>

/** The parameters a host sees besides bypass, whose IDs never change (projects automate
    them): "渐变 1" … "渐变 16" (ramp01 … ramp16), on or off, engaging the armed slot that has
    that ramp number; "宏 1" … "宏 16" (macro01 … macro16), 0..1.

    A host's change of a ramp parameter is applied by the audio thread at the start of the
    next block, so a replayed automation engages to the block; the bound partner follows from
    the message thread. A ramp engaged or disengaged anywhere else moves its parameter from
    the audio thread in the block it happens (hosts receive it with the block), then the
    message thread wraps it in a gesture, so automation-write records the performance. The
    host's echo of anything announced within echoWindowMs is recognised and never loops back.

    Nothing here calls the host from a thread that is not its UI thread (HostThread): where
    the framework's message thread is its own (Linux before the host lends its run loop), the
    values go out with the blocks only, and a gesture that cannot be made as it happens is
    dropped (made later it would record the performance at the wrong time).

    After a restore the host's values at the play head win over the ones the state carried;
    only a value the host had itself sent before the state, sent again before the first block
    after it, is taken as stale.

    Threads: parameterValueChanged on whichever thread the host sets values (lock-free: one
    atomic request per number); stateArriving on the host's thread; blockStarting on the
    audio thread under the chain lock; the timer, afterRestore and the constructor on the
    message thread. afterRestore takes the chain lock, so a block sees a restore whole. */
class HostParameters : public AudioRenderer::BlockObserver,
                       private juce::AudioProcessorParameter::Listener,
                       private juce::Timer
{
public:
    static constexpr int numMacros = MacroTarget::numMacros;

    /** followPartner(index, engage): the slot at index was engaged or disengaged by the host. */
    HostParameters (juce::AudioProcessor& owner, ChainModel& chain, std::function<void (int, bool)> followPartner);
    ~HostParameters() override;

    static juce::String rampParameterId (int number);
    static juce::String macroParameterId (int number);
    juce::AudioParameterBool& rampParameter (int number) { return *ramps[(size_t) number - 1]; }
    juce::AudioParameterFloat& macroParameter (int number) { return *macros[(size_t) number - 1]; }

    /** Audio thread, under the chain lock, after the ramp channel's commands and before the
        slots run: applies the host's requests, announces what changed elsewhere. */
    void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer&, int, double) noexcept override;
    /** Audio thread (or the message thread): moves a macro as a performance would, sent to the
        host with the block and not taken for the host's own value. */
    void moveMacro (int number, float value) noexcept;
    /** The macros' parameters, for whoever moves their targets. */
    const std::array<juce::AudioParameterFloat*, numMacros>& getMacros() const noexcept { return macros; }
    /** Any thread, as the host hands over a state: what the host sent until now is what it
        had before the state. */
    void stateArriving() noexcept;
    /** Message thread, after a restore: the parameters show the restored ramp states and
        macro values (when the state had them), the driver adopts those values in the same
        step, and the host hears of them on its UI thread or with the next block. */
    void afterRestore (const std::optional<MacroDriver::Values>& macroValues, MacroDriver& driver);

private:
    static constexpr int numRamps = ChainSlot::numRampNumbers;
    static constexpr juce::uint32 echoWindowMs = 250;
    static constexpr int none = -1;

    ChainModel& chain;
    std::function<void (int, bool)> followPartner;
    std::array<juce::AudioParameterBool*, numRamps> ramps {};
    std::array<juce::AudioParameterFloat*, numMacros> macros {};

    // Host requests: -1 none, else 0 or 1; pendingMask has a bit per waiting request.
    std::array<std::atomic<int>, numRamps> requests;
    std::atomic<juce::uint32> pendingMask { 0 };
    // Engagements the host made, for the partner to follow: -1 none, else 0 or 1.
    std::array<std::atomic<int>, numRamps> hostEngaged;
    // When each value (off, on) was last announced to the host (ms counter, 0 never), to know its echo.
    std::array<std::array<std::atomic<juce::uint32>, 2>, numRamps> announcedAtMs;
    // The host's latest value of each parameter (none / NaN: none yet), what it had when the
    // last state arrived, and whether it has sent one since.
    std::array<std::atomic<int>, numRamps> hostRamp, rampBeforeState;
    std::array<std::atomic<float>, numMacros> hostMacro, macroBeforeState;
    std::atomic<juce::uint32> rampsSinceState { 0 }, macrosSinceState { 0 };
    // Under the chain lock: the first block after a restore, and what it announces to the host.
    bool restoreGuard = false;
    juce::uint32 rampsToAnnounce = 0, macrosToAnnounce = 0;
    // Under the chain lock: the engaged numbers as last announced (bit n - 1 for number n).
    juce::uint32 reportedMask = 0;
    // Message thread only: the state each number's last gesture (or the host) left.
    std::array<bool, numRamps> gestured {};

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;
    int rampIndexOf (int parameterIndex) const;
    void applyRequests (std::vector<ChainSlot>& slots, bool guarded) noexcept;
    static juce::uint32 engagedMask (const std::vector<ChainSlot>& slots) noexcept;
    void announce (int number, bool engaged, bool asGesture);
    void announceMacro (int number);
    bool isEcho (size_t index, int value) const noexcept;
    /** Under the chain lock: what the restore leaves, and which host values must follow it. */
    juce::uint32 publishRestore (const std::optional<MacroDriver::Values>& macroValues, MacroDriver& driver, bool announceNow);

    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};
