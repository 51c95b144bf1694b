// A second process on the ramp channel, started by the tests: it claims a channel slot,
// publishes one armed ramp and obeys commands for it, as another host's instance would.
//   vintaro_ramp_peer <instUid> <slotUid> <lifetimeMs> [--no-heartbeat]
// Prints "slot <n>" once claimed and "engaged <0|1>" for the first command, then leaves.
#include "plugin/triggers/RampChannel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;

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
