#include "../ParentWatch.h"

#include <thread>
#include <unistd.h>

// The parent's death re-parents this process, so getppid() changes. A death signal would be
// cheaper but is tied to the thread that started us, which need not live as long as the host.
void ParentWatch::start (int hostPid)
{
    if (getppid() != hostPid)
        _exit (0);
    std::thread ([hostPid] {
        for (;;)
        {
            if (getppid() != hostPid)
                _exit (0);
            usleep (50 * 1000);
        }
    }).detach();
}
