#include "../OwnModule.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

juce::File OwnModule::getOwnBinary()
{
    // The module that holds this function: the plug-in's DLL in a host, the program itself
    // when it is linked statically.
    HMODULE module = nullptr;
    if (! GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR> (&OwnModule::getOwnBinary), &module))
        return {};

    WCHAR path[MAX_PATH] {};
    const DWORD length = GetModuleFileNameW (module, path, MAX_PATH);
    // A name that filled the buffer was cut off and would name another file.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return juce::File (juce::String (path, (size_t) length));
}
