#include "../ProcessErrorMode.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

void ProcessErrorMode::silenceErrorDialogs()
{
    // Also keeps "missing DLL" and "insert a disk" boxes of badly installed plug-ins away.
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}
