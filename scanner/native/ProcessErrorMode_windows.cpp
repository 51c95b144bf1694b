#include "../ProcessErrorMode.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace
{
LONG WINAPI endAtOnce (EXCEPTION_POINTERS* info)
{
    // Neither error reporting nor a debugger gets the process: it ends with the fault's code.
    TerminateProcess (GetCurrentProcess(), info != nullptr && info->ExceptionRecord != nullptr
                                               ? (UINT) info->ExceptionRecord->ExceptionCode
                                               : 1u);
    return EXCEPTION_EXECUTE_HANDLER;
}
} // namespace

void ProcessErrorMode::silenceErrorDialogs()
{
    // Also keeps "missing DLL" and "insert a disk" boxes of badly installed plug-ins away.
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter (endAtOnce);
}
