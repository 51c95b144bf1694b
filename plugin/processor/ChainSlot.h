#pragma once

#include "MacroTarget.h"
#include "NoteTrigger.h"
#include "SlotDelayLine.h"
#include "SlotLoadMeter.h"
#include "plugin/triggers/HotkeyCombo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class SandboxLaunch;

/** An atomic value that can be moved with the slot that holds it (the move itself is not
    atomic: slots move only under the chain lock, between blocks). */
template <typename T>
class MovableAtomic
{
public:
    MovableAtomic (T initial = T()) noexcept : value (initial) {}
    MovableAtomic (MovableAtomic&& other) noexcept : value (other.value.load()) {}
    MovableAtomic& operator= (MovableAtomic&& other) noexcept
    {
        value.store (other.value.load());
        return *this;
    }
    MovableAtomic& operator= (T newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        return *this;
    }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }
    T exchange (T newValue) noexcept { return value.exchange (newValue); }

private:
    std::atomic<T> value;
};

/** One slot of the chain: a hosted plug-in (or a placeholder for one), its names, its switch
    and its ramp and hotkey settings. Moving a slot moves everything, the instance included.

    Fields are written on the message thread under the chain lock, except the hotkey fields
    (under the hotkey lock) and what the audio thread writes under the chain lock it holds for
    a block: the ramp state it steps and a note trigger it learns. currentMix, rampEngaged and
    rampStartRequested are atomic because the message thread reads or sets them without
    waiting for a block. */
struct ChainSlot
{
    static constexpr double maxFadeMs = 6000.0;
    /** Ramps the host can reach as parameters ("渐变 1" … "渐变 16"). */
    static constexpr int numRampNumbers = 16;
    static constexpr double defaultFadeOutMs = 2000.0;

    ChainSlot() = default;
    ChainSlot (ChainSlot&&) noexcept = default;
    ChainSlot& operator= (ChainSlot&&) noexcept = default;
    ChainSlot (const ChainSlot&) = delete;
    ChainSlot& operator= (const ChainSlot&) = delete;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String pluginPath;
    int pluginUid = 0;
    juce::String pluginName;
    juce::String displayName;
    juce::String extRampName;
    bool enabled = true;
    bool missing = false;
    /** Whether the instance is prepared for the chain's rate and block size; the audio thread
        passes an unprepared slot by. */
    bool prepared = true;
    /** The user's choice to run the plug-in in a sandbox process (kept even while it cannot). */
    bool sandboxed = false;
    juce::String savedPluginState;
    bool fadeEnabled = false;
    double sampleRate = 44100.0;
    float targetMix = 0.0f;
    double rampMs = 0.0;
    MovableAtomic<bool> rampStartRequested { false };
    MovableAtomic<float> currentMix { 0.0f };
    float rampTarget = 0.0f;
    float rampStep = 0.0f;
    int rampSamplesLeft = 0;
    double fadeInMs = 0.0;
    double fadeOutMs = defaultFadeOutMs;
    HotkeyCombo startHotkey;
    HotkeyCombo stopHotkey;
    int startHotkeyId = -1;
    int stopHotkeyId = -1;
    int slotUid = 0;
    MovableAtomic<bool> rampEngaged { false };
    /** The host parameter that engages this armed slot's ramp: 1..numRampNumbers, 0 for none. */
    int rampNumber = 0;
    /** Host macros that move parameters of this slot's plug-in; a placeholder keeps them. */
    std::vector<MacroTarget> macroTargets;
    /** The MIDI note that engages this slot's ramp (set by the audio thread when learnt). */
    NoteTrigger noteTrigger;
    /** An engage made on the audio thread (a note) for the bound partner to follow, from the
        message thread: -1 none, else 0 or 1. */
    MovableAtomic<int> partnerFollow { -1 };
    /** The same for a scene's recall, which knows which partners it has set itself:
        0 none, else SceneRecall::followOf (scene number, engaged). */
    MovableAtomic<int> sceneFollow { 0 };
    int lastCommandSeq = 0;
    bool commandSeqSynced = false;
    /** The slot's input delayed by its plug-in's latency (alignDelay samples, set with the
        line's room under the chain lock whenever the latency may have changed). */
    SlotDelayLine dryDelay;
    int alignDelay = 0;
    /** Samples of silence the plug-in is given once it is no longer heard (faded out or
        switched off), so that what it still holds (its latency, its tail) is played out into
        nothing and it starts clean when it is heard again; set with alignDelay. */
    int drainSamples = 0;
    /** Audio thread: silence still to give; every block the plug-in is heard starts it afresh. */
    int drainSamplesLeft = 0;
    /** Time the slot takes per block, round trip to a sandbox included. */
    SlotLoadMeter load;
    /** The slot's sandbox while it starts (the slot keeps playing what it has, or dry). */
    std::shared_ptr<SandboxLaunch> launch;
    /** The last sandbox started for this placeholder was ended before its plug-in was ready. */
    bool sandboxEnded = false;
    /** Placeholder revival: failed attempts so far and when the next may run (ms counter). */
    int reviveFailures = 0;
    juce::uint32 nextReviveMs = 0;

    /** Under the chain lock: a new instance for the slot (or none); the macro targets are
        looked up again in it. */
    void setInstance (std::unique_ptr<juce::AudioPluginInstance> newInstance) noexcept
    {
        instance = std::move (newInstance);
        for (auto& target : macroTargets)
        {
            target.parameter = nullptr;
            target.lookedUp = false;
        }
    }

    /** Under the chain lock: asks the audio path to move currentMix to target over ms (0 = at once). */
    void requestRamp (float target, double ms) noexcept
    {
        targetMix = target;
        rampMs = clampFadeMs (ms);
        rampStartRequested = true;
    }

    /** Under the chain lock: engages or disengages the ramp of an armed slot, with the
        slot's own fade time; a slot that is not armed is left alone (false). */
    bool requestEngaged (bool engage) noexcept
    {
        if (! fadeEnabled)
            return false;
        rampEngaged = engage;
        requestRamp (engage ? 1.0f : 0.0f, engage ? fadeInMs : fadeOutMs);
        return true;
    }

    /** Audio thread: the slot is armed, disengaged and fully faded out, so it is not called. */
    bool isFadedOut() const noexcept { return fadeEnabled && ! rampEngaged.load() && currentMix.load() <= 0.0f; }

    /** The one rule for fade times: 0..6000 ms, and anything that is not a number is 0. */
    static double clampFadeMs (double ms) noexcept { return ms >= 0.0 ? juce::jmin (ms, maxFadeMs) : 0.0; }

    /** The one rule for a slot's shown name: the given name, else the plug-in's, else the
        file name of its path. */
    static juce::String fallbackDisplayName (const juce::String& displayName, const juce::String& pluginName,
                                             const juce::String& pluginPath)
    {
        if (displayName.isNotEmpty())
            return displayName;
        if (pluginName.isNotEmpty())
            return pluginName;
        return juce::File::createFileWithoutCheckingPath (pluginPath).getFileName();
    }
};
