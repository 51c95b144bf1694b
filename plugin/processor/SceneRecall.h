#pragma once

#include "AudioRenderer.h"
#include "ChainModel.h"
#include "RampRouter.h"
#include "SceneBank.h"
#include "SceneGlide.h"

#include <functional>

/** Brings a scene back: every armed slot of the scene whose state differs ramps with its own
    fade times (the normal ramp path: the ramp channel and the host's ramp parameters see it
    as any ramp), and the macros glide from where they are to the scene's values over its
    transition time. A slot the scene does not know (added after it was stored), or no longer
    armed, is left alone. The bound partner of a slot that ramped follows from the message
    thread, as any ramp's does, unless the scene holds it: a slot and its partner stored in
    opposite states (bound since, or one switched alone) come back as stored.

    Recalls come from the message thread (a click, a hotkey, the floating window: applied at
    once under the chain lock), from any thread as a request (the host's parameter and program
    change: applied by the next block, so automation replays to the block), and from the host's
    MIDI (a scene's note, matched in the block it arrives with). Storing a scene takes what the
    armed slots and the macros are now.

    Threads: blockStarting on the audio thread under the chain lock (no
    allocation, no other lock); request and getRecalled from any thread (atomics); the rest
    on the message thread, which takes the chain lock to change the bank or recall, and whose
    timer lets the partners of a recall on the audio thread follow. */
class SceneRecall : public AudioRenderer::BlockObserver, private juce::Timer
{
public:
    static constexpr int numMacros = SceneGlide::numMacros;
    using Values = SceneGlide::Values;

    struct Macros
    {
        /** Any thread: a macro's value now (number 1..16). */
        std::function<float (int number)> value;
        /** Audio thread: moves a macro, as the host would see it. */
        std::function<void (int number, float value)> move;
    };

    SceneRecall (ChainModel& chain, RampRouter& router, Macros macros);
    ~SceneRecall() override;

    /** Under the chain lock on the message thread for writing; see SceneBank. */
    SceneBank& getBank() noexcept { return bank; }
    const SceneBank& getBank() const noexcept { return bank; }

    /** Message thread: the scene takes the armed slots' states and the macros' values now. */
    void store (int number);
    /** Message thread: recalls the scene now (a scene never stored does nothing). */
    void recallNow (int number);
    /** Any thread: the next block recalls the scene; fromHost when the host asked for it
        through its parameter (it needs no telling). */
    void request (int number, bool fromHost = false) noexcept;
    /** The scene last recalled (0: none since the instance began or was restored). */
    int getRecalled() const noexcept { return recalled.load(); }
    /** Counts the recalls, so a scene recalled twice is seen twice. Any thread. */
    juce::uint32 getRecallCount() const noexcept { return recallCount.load(); }
    /** Whether the last recall was the host's own request (it needs no telling). Any thread. */
    bool wasLastRecallFromHost() const noexcept { return lastFromHost.load(); }

    /** Message thread: the next note-on in the host's MIDI becomes the scene's note. */
    void startLearningNote (int number) noexcept { learningScene = number; }
    void cancelLearningNote() noexcept { learningScene = 0; }
    int getLearningNote() const noexcept { return learningScene.load(); }
    /** Message thread: a note was learnt, or a recall happened (the state changed). */
    std::function<void()> onChanged;

    /** Under the chain lock: the bank a restore read (or an empty one); nothing glides on. */
    void restore (const SceneBank& restored);

    void blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer& midi, int numSamples,
                        double sampleRate) noexcept override;

    /** ChainSlot::sceneFollow of a slot the scene's recall ramped. */
    static int followOf (int number, bool engaged) noexcept { return number * 2 + (engaged ? 1 : 0); }

private:
    ChainModel& chain;
    RampRouter& router;
    const Macros macros;
    SceneBank bank;
    std::atomic<int> pending { 0 }, recalled { 0 };
    std::atomic<bool> pendingFromHost { false }, lastFromHost { false };
    std::atomic<juce::uint32> recallCount { 0 };
    std::atomic<int> learningScene { 0 };
    std::atomic<bool> changed { false };
    // Under the chain lock.
    SceneGlide glide;
    double blockRate = 44100.0; // the last block's, for a recall from the message thread

    /** Under the chain lock. */
    void recall (std::vector<ChainSlot>& slots, int number, double sampleRate, bool fromHost) noexcept;
    void noteOn (int note, int channel) noexcept;
    /** Message thread: the partners of the slots recalls ramped follow, those the recalling
        scene, or the one recalled since, holds excepted (the recall has set them). */
    void followPartners();
    bool holds (int number, int slotUid) const noexcept;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (SceneRecall)
};
