// A second process on the ramp channel, started by the tests: it claims a channel slot,
// publishes one armed ramp and obeys commands for it, as another host's instance would.
//   vintaro_ramp_peer <instUid> <slotUid> <lifetimeMs> [--no-heartbeat]
// Prints "slot <n>" once claimed and "engaged <0|1>" for the first command, then leaves.
//   vintaro_ramp_peer claim <startAtTick> <holdMs>
// Only claims: waits for the session clock to reach startAtTick (so that several peers claim
// at the same moment), prints "slot <n>", keeps the slot alive until holdMs after startAtTick,
// prints "owned <0|1>" (whether the slot is still its own) and releases it. Processes no audio
// and publishes nothing.
#include "plugin/triggers/RampChannel.h"
#include "plugin/triggers/SessionClock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
void say (const char* what, int value)
{
    std::printf ("%s %d\n", what, value);
    std::fflush (stdout);
}

int claimOnly (uint32_t startAtTick, int holdMs)
{
    RampChannel channel;
    if (! channel.open())
        return 3;

    // Asleep until just before the moment, then yielding: a dozen peers spinning all along
    // would hold back the start of the ones still to come on a busy machine.
    const auto msUntil = [] (uint32_t tick) { return (int32_t) (tick - SessionClock::tickCountMs()); };
    while (msUntil (startAtTick) > 20)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    while (msUntil (startAtTick) > 0)
        std::this_thread::yield();

    const int slot = channel.acquireSlot();
    say ("slot", slot);
    if (slot == 0)
        return 4;

    // Held until the same moment by every peer, however late each one started: they all hold
    // their slots at once, so no slot can pass from one to another in between.
    const auto releaseAt = startAtTick + (uint32_t) holdMs;
    while (msUntil (releaseAt) > 0)
    {
        channel.heartbeat (slot);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    say ("owned", channel.ownsSlot (slot) ? 1 : 0);
    channel.releaseSlot();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;
    if (std::strcmp (argv[1], "claim") == 0)
        return claimOnly ((uint32_t) std::strtoul (argv[2], nullptr, 10), std::atoi (argv[3]));

    const int instUid = std::atoi (argv[1]);
    const int slotUid = std::atoi (argv[2]);
    const int lifetimeMs = std::atoi (argv[3]);
    const bool heartbeats = ! (argc > 4 && std::strcmp (argv[4], "--no-heartbeat") == 0);

    RampChannel channel;
    if (! channel.open())
        return 3;
    const int slot = channel.acquireSlot();
    std::printf ("slot %d\n", slot);
    std::fflush (stdout);
    if (slot == 0)
        return 4;

    bool engaged = false;
    int lastSeq = channel.rampCommandSeq (slot, 0);
    channel.publishEntry (slot, 0, instUid, slotUid, 0.0f);
    channel.publishEntryCount (slot, 1);

    for (int elapsed = 0; elapsed < lifetimeMs; elapsed += 5)
    {
        if (heartbeats)
        {
            channel.heartbeat (slot);
            const int seq = channel.rampCommandSeq (slot, 0);
            if (seq != lastSeq)
            {
                lastSeq = seq;
                engaged = channel.rampRequested (slot, 0);
                std::printf ("engaged %d\n", engaged ? 1 : 0);
                std::fflush (stdout);
                break;
            }
            channel.publishEntry (slot, 0, instUid, slotUid, engaged ? 1.0f : 0.0f);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Leaves without releasing when it stopped heartbeating: a host that hung and was killed.
    if (heartbeats)
        channel.releaseSlot();
    return 0;
}
