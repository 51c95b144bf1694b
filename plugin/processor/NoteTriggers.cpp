/*
 * Turns the note messages of each block into ramp requests on the audio thread and passes the rest
 * to the message thread through atomics. blockStarting decodes a message, noteOn and noteOff pick
 * the slots, and engage leaves the new state in the slot's partnerFollow. The timer collects that
 * 25 times a second to move bound partners, and tells of a learnt note.
 */
#include "NoteTriggers.h"

NoteTriggers::NoteTriggers (ChainModel& c, std::function<void (int, bool)> follow)
    : chain (c), followPartner (std::move (follow))
{
    startTimerHz (25);
}

NoteTriggers::~NoteTriggers() { stopTimer(); }

void NoteTriggers::blockStarting (std::vector<ChainSlot>& slots, const juce::MidiBuffer& midi, int, double) noexcept
{
    if (midi.isEmpty())
        return;
    for (const auto event : midi)
    {
        // Channel messages only; system messages (SysEx of any length) are not looked into.
        if (event.numBytes < 3 || event.data[0] < 0x80 || event.data[0] >= 0xf0)
            continue;
        // The bytes 0x93 0x3c 0x64 give kind 0x90, channel 4, note 60 and velocity 100.
        const int kind = event.data[0] & 0xf0, channel = (event.data[0] & 0x0f) + 1;
        const int note = event.data[1] & 0x7f, velocity = event.data[2] & 0x7f;
        // By MIDI convention a note-on with velocity 0 is a release, so it falls through to
        // noteOff.
        if (kind == 0x90 && velocity > 0)
            noteOn (slots, note, channel);
        else if (kind == 0x80 || kind == 0x90)
            noteOff (slots, note, channel);
    }
}

void NoteTriggers::noteOn (std::vector<ChainSlot>& slots, int note, int channel) noexcept
{
    if (int uid = learningUid.load(); uid != 0)
    {
        for (auto& slot : slots)
            if (slot.slotUid == uid)
            {
                slot.noteTrigger.note = note;
                slot.noteTrigger.channel = channel;
                learnt = true;
            }
        learningUid.compare_exchange_strong (uid, 0); // unless another slot started learning meanwhile
        return;
    }
    for (auto& slot : slots)
        if (slot.noteTrigger.matches (note, channel))
            engage (slot, slot.noteTrigger.momentary || ! slot.rampEngaged.load());
}

void NoteTriggers::noteOff (std::vector<ChainSlot>& slots, int note, int channel) noexcept
{
    for (auto& slot : slots)
        if (slot.noteTrigger.momentary && slot.noteTrigger.matches (note, channel))
            engage (slot, false);
}

void NoteTriggers::engage (ChainSlot& slot, bool on) noexcept
{
    // Asking for the state the slot already has, or a request it declines, leaves the partner
    // alone.
    if (on != slot.rampEngaged.load() && slot.requestEngaged (on))
        slot.partnerFollow = on ? 1 : 0;
}

void NoteTriggers::timerCallback()
{
    // Taking the value resets it to -1, so each change is passed on once; two presses between
    // ticks leave only the last state.
    for (int i = 0; i < chain.size(); ++i)
        if (const int follow = chain.slotAt (i).partnerFollow.exchange (-1); follow >= 0 && followPartner)
            followPartner (i, follow == 1);
    if (learnt.exchange (false) && onLearnt)
        onLearnt();
}
