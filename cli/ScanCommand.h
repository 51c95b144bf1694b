#pragma once

#include "CliArguments.h"

/** "scan [--paths DIR...]" runs the editor's full scan (worker, blacklist, cache, manifest,
    activity log) with its progress; "list [--json]" prints the known plug-ins by vendor.
    Message thread. */
class ScanCommand
{
public:
    static int scan (CliArguments&);
    static int list (CliArguments&);
    static juce::String help();
    /** The worker program: beside this program, else in the installed bundle. */
    static juce::File findWorker();
};
