#pragma once

/** Keeps the code of the module this file is linked into (the plug-in's shared library) loaded
    for the rest of the process, whatever the host unloads: for threads that still run that code
    when the module would go. A program that links the code itself has nothing to keep. */
class ModulePin
{
public:
    /** True when the code now stays loaded (or is the program's own). Any thread; once is
        enough, more calls change nothing. */
    static bool keepThisModuleLoaded();
};
