#pragma once

#include "CliArguments.h"

/** "state show FILE [--json]" and "state check FILE": a saved chain made readable, and what of
    it this machine lacks (restored the way the plug-in restores it). Message thread. */
class StateCommand
{
public:
    static int run (CliArguments&);
    static juce::String help();

private:
    static int show (const juce::File&, bool json);
    static int check (const juce::File&);
};
