// A second process that tries the recorder ownership, started by the tests, as another host's
// instance would.
//   vintaro_owner_peer <lifetimeMs> [--no-release]
// Prints "held 1" or "held 0" at once, keeps what it got for lifetimeMs, then ends; with
// --no-release it ends without letting go, as a host that crashed.
#include "plugin/recorder/RecorderOwnerLock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int lifetimeMs = std::atoi (argv[1]);
    const bool release = ! (argc > 2 && std::strcmp (argv[2], "--no-release") == 0);

    RecorderOwnerLock lock;
    const bool held = lock.open() && lock.tryAcquire();
    std::printf ("held %d\n", held ? 1 : 0);
    std::fflush (stdout);
    std::this_thread::sleep_for (std::chrono::milliseconds (lifetimeMs));
    if (! release)
        std::_Exit (0);
    return 0;
}
