#include "../ParentWatch.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <thread>

// Besides the host's job object (which ends us when the host's last handle closes), waiting on
// the host's process handle covers a host that runs us outside a job.
void ParentWatch::start (int hostPid)
{
    HANDLE host = OpenProcess (SYNCHRONIZE, FALSE, (DWORD) hostPid);
    if (host == nullptr)
        ExitProcess (0);
    std::thread ([host] {
        WaitForSingleObject (host, INFINITE);
        ExitProcess (0);
    }).detach();
}
