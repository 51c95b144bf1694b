/*
 * Holds one library by its LoadLibraryW handle and frees it on destruction; when loading failed,
 * the handle is null and lookups give null.
 */
#include "../DynamicModule.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

DynamicModule::DynamicModule (const juce::File& binary)
    : handle (LoadLibraryW (binary.getFullPathName().toWideCharPointer()))
{
}

DynamicModule::~DynamicModule()
{
    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
}

void* DynamicModule::getFunction (const char* name) const
{
    return handle != nullptr ? reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (handle), name)) : nullptr;
}
