#pragma once

#include "plugin/triggers/HotkeyCombo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

/** An atomic flag that can be moved with the slot that holds it (the move is not atomic). */
class MovableAtomicFlag
{
public:
    MovableAtomicFlag (bool initial = false) noexcept : value (initial) {}
    MovableAtomicFlag (MovableAtomicFlag&& other) noexcept : value (other.value.load()) {}
    MovableAtomicFlag& operator= (MovableAtomicFlag&& other) noexcept
    {
        value.store (other.value.load());
        return *this;
    }

    void set() noexcept { value.store (true); }
    /** Reads and clears the flag in one step. */
    bool exchangeFalse() noexcept { return value.exchange (false); }
    bool get() const noexcept { return value.load(); }

private:
    std::atomic<bool> value;
};

/** One slot of the chain: a hosted plug-in (or a placeholder for one), its names, its switch
    and its ramp and hotkey settings. Moving a slot moves everything, the instance included. */
struct ChainSlot
{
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
    juce::String savedPluginState;
    bool fadeEnabled = false;
    double sampleRate = 44100.0;
    float targetMix = 0.0f;
    double rampMs = 0.0;
    MovableAtomicFlag rampStartRequested;
    float currentMix = 0.0f;
    float rampTarget = 0.0f;
    float rampStep = 0.0f;
    int rampSamplesLeft = 0;
    double fadeInMs = 0.0;
    double fadeOutMs = 2000.0;
    HotkeyCombo startHotkey;
    HotkeyCombo stopHotkey;
    int startHotkeyId = -1;
    int stopHotkeyId = -1;
    int slotUid = 0;
    bool rampEngaged = false;
    int lastCommandSeq = 0;
    bool commandSeqSynced = false;

    /** Asks the audio path to move currentMix to target over ms (0 = at once). */
    void requestRamp (float target, double ms) noexcept
    {
        targetMix = target;
        rampMs = ms;
        rampStartRequested.set();
    }

    /** Audio thread: the slot is armed, disengaged and fully faded out, so it is not called. */
    bool isFadedOut() const noexcept { return fadeEnabled && ! rampEngaged && currentMix <= 0.0f; }
};
