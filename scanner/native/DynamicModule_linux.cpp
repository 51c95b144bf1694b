/*
 * Wraps dlopen, dlsym and dlclose around one handle; after a failed load it is null and lookups
 * give null.
 */
#include "../DynamicModule.h"

#include <dlfcn.h>

DynamicModule::DynamicModule (const juce::File& binary)
    : handle (dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
{
}

DynamicModule::~DynamicModule()
{
    if (handle != nullptr)
        dlclose (handle);
}

void* DynamicModule::getFunction (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}
