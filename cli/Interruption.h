#pragma once

/** Ctrl+C for a command that ends its work in order instead of being ended in the middle of a
    write: from watch() on, the signal only raises a flag the command reads between steps.
    Main thread; the flag is set from the signal handler. */
class Interruption
{
public:
    static void watch();
    static bool requested();
};
