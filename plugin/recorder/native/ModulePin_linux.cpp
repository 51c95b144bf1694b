#include "../ModulePin.h"

#include <dlfcn.h>
#include <link.h>

bool ModulePin::keepThisModuleLoaded()
{
    Dl_info info {};
    link_map* module = nullptr;
    if (dladdr1 (reinterpret_cast<const void*> (&ModulePin::keepThisModuleLoaded), &info,
                 reinterpret_cast<void**> (&module), RTLD_DL_LINKMAP) == 0 || module == nullptr)
        return false;
    // The program itself (named "" by the loader) is never unloaded.
    if (module->l_name == nullptr || module->l_name[0] == 0)
        return true;
    // Opening the module again, already loaded, with "no delete" marks it for the loader: no
    // later dlclose unmaps it. The extra reference is kept for good.
    return dlopen (module->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
