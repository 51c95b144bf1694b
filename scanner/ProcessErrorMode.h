#pragma once

/** How the worker dies when a plug-in it examines crashes or cannot load. */
class ProcessErrorMode
{
public:
    /** No error dialog and no debugger: a crash ends the process at once, so the plug-in
        sees the connection drop instead of a worker held open by a box nobody answers. */
    static void silenceErrorDialogs();
};
