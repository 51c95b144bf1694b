/*
 * Carries ramp commands between this instance's chain and the instances that share the channel.
 * Once per block exchange walks the armed slots in chain order, applies a command whose counter
 * has moved and publishes the slot's state. On the message thread a ramp key is either served by
 * the own chain or looked for among the live channel slots. upkeep does nothing while the channel
 * is closed, and exchange nothing while the channel slot is not owned.
 */
#include "RampRouter.h"

#include "plugin/triggers/RampBindings.h"

RampRouter::RampRouter (ChainModel& c) : chain (c) {}

RampRouter::~RampRouter()
{
    close();
}

void RampRouter::open()
{
    if (channel.open())
        channelSlot = channel.acquireSlot();
}

void RampRouter::close()
{
    channel.releaseSlot();
    channelSlot = 0;
    channel.close();
}

void RampRouter::upkeep()
{
    if (! channel.isOpen())
        return;

    // A slot whose heartbeats lapsed (the host's message thread was busy for a while) may
    // have been taken by another instance: without a new one this instance would stay
    // unreachable for the rest of the session.
    int slot = channelSlot.load();
    const int before = slot;
    channel.reacquireIfLost (slot);
    if (slot != before)
    {
        channelSlot = slot;
        // The new channel slot has command counters of its own; compared with those remembered
        // from the old one they could pass for fresh commands, so the next exchange adopts them
        // instead.
        chain.requestResync();
    }
    channel.heartbeat (channelSlot.load());
}

void RampRouter::exchange (std::vector<ChainSlot>& slots)
{
    const int slotNumber = channelSlot.load();
    if (! channel.ownsSlot (slotNumber))
        return;

    if (slotNumber != publishedSlot)
    {
        publishedSlot = slotNumber;
        // -1 differs from every real count, 0 included, so the count is written again in the new
        // slot; the full block counter makes a heartbeat go out in this same block.
        publishedCount = -1;
        blocksSinceHeartbeat = blocksPerHeartbeat;
    }
    if (++blocksSinceHeartbeat >= blocksPerHeartbeat)
    {
        blocksSinceHeartbeat = 0;
        channel.heartbeat (slotNumber);
    }

    // After a chain change the entries may name other slots than before: take the counters
    // as they are instead of applying commands meant for whichever slot sat there.
    const bool resync = chain.takeResyncRequest();
    const int instUid = chain.getInstUid();

    int entry = 0;
    for (auto& slot : slots)
    {
        if (entry >= RampChannel::entriesPerSlot)
            break;
        // Unarmed slots take no entry: with A and C armed and B not, A is entry 0 and C is entry
        // 1.
        if (! slot.fadeEnabled)
            continue;

        applyCommand (slot, slotNumber, entry, resync);
        channel.publishEntry (slotNumber, entry, instUid, slot.slotUid, slot.currentMix.load());
        ++entry;
    }
    // Written after the entries, so a raised count is not announced before they are filled.
    if (entry != publishedCount)
    {
        publishedCount = entry;
        channel.publishEntryCount (slotNumber, entry);
    }
}

void RampRouter::applyCommand (ChainSlot& slot, int slotNumber, int entry, bool resync)
{
    const int seq = channel.rampCommandSeq (slotNumber, entry);
    if (resync || ! slot.commandSeqSynced)
    {
        slot.lastCommandSeq = seq;
        slot.commandSeqSynced = true;
        return;
    }
    if (seq == slot.lastCommandSeq)
        return;

    // Remembering the counter first handles each change once. If it went from 5 to 7 between
    // blocks, only the latest requested state is applied.
    slot.lastCommandSeq = seq;
    const bool requested = channel.rampRequested (slotNumber, entry);
    if (requested != slot.rampEngaged.load())
        slot.requestEngaged (requested);
}

void RampRouter::setRampEngagedByKey (const juce::String& key, bool engage)
{
    int keyInstUid = 0, keySlotUid = 0;
    if (! ChainModel::parseRampKey (key, keyInstUid, keySlotUid))
        return;

    // A key with this instance's uid whose slot is not in the chain gives -1 too and is looked for
    // in the channel.
    const int index = keyInstUid == chain.getInstUid() ? chain.findSlotByUid (keySlotUid) : -1;
    if (index < 0)
        requestRemoteRamp (keyInstUid, keySlotUid, engage);
    else
        chain.requestEngaged (index, engage);
}

void RampRouter::triggerRamp (int index, bool engage)
{
    const auto key = chain.getSlotKey (index);
    if (key.isEmpty())
        return;

    setRampEngagedByKey (key, engage);
    triggerPartner (index, engage);
}

void RampRouter::triggerPartner (int index, bool engage, const std::function<bool (int slotUid)>& keep)
{
    const auto key = chain.getSlotKey (index);
    const auto partner = key.isNotEmpty() ? RampBindings::getPartner (key) : juce::String();
    if (partner.isEmpty() || partner == key)
        return;
    int partnerInstUid = 0, partnerSlotUid = 0;
    // keep is asked only about a partner found in this chain; one in another instance gets the
    // command regardless.
    if (keep != nullptr && ChainModel::parseRampKey (partner, partnerInstUid, partnerSlotUid)
        && partnerInstUid == chain.getInstUid() && chain.findSlotByUid (partnerSlotUid) >= 0 && keep (partnerSlotUid))
        return;
    setRampEngagedByKey (partner, engage);
}

void RampRouter::requestRemoteRamp (int instanceUid, int slotUid, bool engage)
{
    // The first entry with both uids ends the search; when no live slot publishes the ramp,
    // nothing is sent.
    for (int slotNumber : channel.liveSlots())
    {
        for (int entry = 0; entry < channel.rampCount (slotNumber); ++entry)
        {
            if (channel.rampInstanceUid (slotNumber, entry) == instanceUid
                && channel.rampSlotUid (slotNumber, entry) == slotUid)
            {
                channel.requestRamp (slotNumber, entry, engage);
                return;
            }
        }
    }
}
