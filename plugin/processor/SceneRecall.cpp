#include "SceneRecall.h"

#include <cmath>

SceneRecall::SceneRecall (ChainModel& c, RampRouter& r, Macros m) : chain (c), router (r), macros (std::move (m))
{
    startTimerHz (25);
}

SceneRecall::~SceneRecall() { stopTimer(); }

void SceneRecall::store (int number)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    std::vector<Scene::SlotState> states;
    for (int i = 0; i < chain.size(); ++i)
        if (chain.isFadeEnabled (i))
            states.push_back ({ chain.getUid (i), chain.isRampEngaged (i) });
    Values values {};
    for (int n = 1; n <= numMacros; ++n)
        values[(size_t) n - 1] = macros.value (n);

    const juce::ScopedLock sl (chain.getChainLock());
    auto& scene = bank.scene (number);
    scene.stored = true;
    scene.slots = std::move (states);
    scene.macros = values;
}

void SceneRecall::recallNow (int number)
{
    if (! SceneBank::isSceneNumber (number))
        return;
    {
        const juce::ScopedLock sl (chain.getChainLock());
        recall (chain.slotsForAudio(), number, blockRate, false);
    }
    followPartners();
}

void SceneRecall::request (int number, bool fromHost) noexcept
{
    if (! SceneBank::isSceneNumber (number))
        return;
    pendingFromHost = fromHost;
    pending = number;
}

void SceneRecall::restore (const SceneBank& restored)
{
    bank = restored;
    glide.stop();
    pending = 0;
    recalled = 0;
    learningScene = 0;
}

void SceneRecall::recall (std::vector<ChainSlot>& slots, int number, double sampleRate, bool fromHost) noexcept
{
    const auto& scene = bank.scene (number);
    if (! scene.stored)
        return;
    for (auto& slot : slots)
    {
        const auto* state = bank.slotState (number, slot.slotUid);
        if (state == nullptr || state->engaged == slot.rampEngaged.load())
            continue;
        // The ramp runs here, the partner follows from the message thread.
        if (slot.requestEngaged (state->engaged))
            slot.sceneFollow = followOf (number, state->engaged);
    }
    Values from {};
    for (int n = 1; n <= numMacros; ++n)
        from[(size_t) n - 1] = macros.value (n);
    glide.start (from, scene.macros, (juce::int64) std::ceil (scene.transitionMs * sampleRate / 1000.0));
    recalled = number;
    lastFromHost = fromHost;
    recallCount.fetch_add (1);
    changed = true;
}

void SceneRecall::blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer& midi, int numSamples,
                                 double sampleRate) noexcept
{
    blockRate = sampleRate;
    for (const auto event : midi)
    {
        // Channel note-ons only; system messages (SysEx of any length) are not looked into.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0x90 || (event.data[2] & 0x7f) == 0)
            continue;
        noteOn (event.data[1] & 0x7f, (event.data[0] & 0x0f) + 1);
    }
    // Read first: a swap on every block is a locked instruction, and most blocks recall nothing.
    if (const int number = pending.load (std::memory_order_relaxed) != 0 ? pending.exchange (0) : 0; number > 0)
    {
        recall (slots, number, blockRate, pendingFromHost.exchange (false));
    }
    if (glide.isGliding())
    {
        const auto& values = glide.advance (numSamples);
        for (int n = 1; n <= numMacros; ++n)
            if (values[(size_t) n - 1] != macros.value (n))
                macros.move (n, values[(size_t) n - 1]);
    }
}

void SceneRecall::noteOn (int note, int channel) noexcept
{
    if (int number = learningScene.load(); number != 0)
    {
        auto& trigger = bank.scene (number).note;
        trigger.note = note;
        trigger.channel = channel;
        learningScene.compare_exchange_strong (number, 0); // unless another scene started learning meanwhile
        changed = true;
        return;
    }
    for (int number = 1; number <= SceneBank::numScenes; ++number)
        if (bank.scene (number).note.matches (note, channel))
        {
            pending = number; // applied below, in this block
            pendingFromHost = false;
        }
}

void SceneRecall::followPartners()
{
    for (int i = 0; i < chain.size(); ++i)
    {
        const int follow = chain.slotAt (i).sceneFollow.exchange (0);
        if (follow == 0)
            continue;
        const int number = follow / 2, since = recalled.load();
        router.triggerPartner (i, (follow & 1) != 0,
                               [this, number, since] (int uid) { return holds (number, uid) || holds (since, uid); });
    }
}

bool SceneRecall::holds (int number, int slotUid) const noexcept
{
    return SceneBank::isSceneNumber (number) && bank.slotState (number, slotUid) != nullptr;
}

void SceneRecall::timerCallback()
{
    followPartners();
    if (changed.exchange (false) && onChanged)
        onChanged();
}
