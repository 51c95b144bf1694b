#include "../OwnModule.h"

#include <dlfcn.h>

juce::File OwnModule::getOwnBinary()
{
    // The loader knows which file it mapped this function from: the plug-in's .so when the
    // code runs in a host, the program itself when it is linked statically.
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (&OwnModule::getOwnBinary), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return juce::File (juce::String (juce::CharPointer_UTF8 (info.dli_fname)));
}
