#pragma once

#include "ChainModel.h"
#include "plugin/triggers/RampChannel.h"

#include <functional>

/** Routes ramp commands: to a slot of this instance, to its bound partner, or through the
    session-wide ramp channel to whichever instance (in any process) owns the ramp; and, once
    per block, publishes this instance's armed slots in the channel and applies the commands
    other instances and the floating window sent.

    Threads: message thread for open/close, the timer's upkeep and every request; the audio
    thread for exchange, under the chain lock. The channel itself is lock-free; the slot
    number is atomic because the timer may move to another slot while blocks run. */
class RampRouter
{
public:
    explicit RampRouter (ChainModel& chain);
    ~RampRouter();

    void open();
    void close();
    /** Timer: keeps a channel slot (taking a new one when another instance took ours over)
        and sends the heartbeat. */
    void upkeep();
    int getChannelSlot() const noexcept { return channelSlot.load(); }

    /** Audio thread, under the chain lock: heartbeat, apply commands, publish armed slots. */
    void exchange (std::vector<ChainSlot>& slots);

    /** Engages or disengages the armed slot named by a ramp key: here, or through the
        channel in whichever instance publishes it. */
    void setRampEngagedByKey (const juce::String& key, bool engage);
    /** Engages or disengages a slot and its bound partner. */
    void triggerRamp (int index, bool engage);
    /** Engages or disengages only the slot's bound partner (the slot itself already is); a
        partner in this chain whose slot uid keep names is left as it is. */
    void triggerPartner (int index, bool engage, const std::function<bool (int slotUid)>& keep = nullptr);

private:
    /** Blocks between two heartbeats from the audio thread: reading the clock every block
        costs more than the rest of an empty chain, and a slot goes stale only after 2 s. */
    static constexpr int blocksPerHeartbeat = 16;

    ChainModel& chain;
    RampChannel channel;
    std::atomic<int> channelSlot { 0 };
    // Audio thread only.
    int publishedSlot = 0, publishedCount = -1, blocksSinceHeartbeat = 0;

    void applyCommand (ChainSlot& slot, int slotNumber, int entry, bool resync);
    /** Sends a command to whichever live instance publishes the ramp. */
    void requestRemoteRamp (int instanceUid, int slotUid, bool engage);

    JUCE_DECLARE_NON_COPYABLE (RampRouter)
};
