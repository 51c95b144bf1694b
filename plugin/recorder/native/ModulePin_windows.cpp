#include "../ModulePin.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

bool ModulePin::keepThisModuleLoaded()
{
    // A pinned module stays mapped until the process ends, however often it is freed.
    HMODULE module = nullptr;
    return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                               reinterpret_cast<LPCWSTR> (&ModulePin::keepThisModuleLoaded), &module)
           != FALSE;
}
