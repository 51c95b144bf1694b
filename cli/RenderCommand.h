#pragma once

#include "CliArguments.h"

/** "render --state STATE IN.wav OUT.wav": a sound file run offline through a restored chain,
    block by block as a host would feed it, with ramps started and stopped at given times.
    Message thread (the blocks run there too: nothing else plays). */
class RenderCommand
{
public:
    struct RampEvent
    {
        int slot;          // 0-based
        double seconds;
        bool engage;
        juce::String text; // as given, for messages
    };

    static int run (CliArguments&);
    static juce::String help();
    /** "N@SECONDS", N counted from 1. */
    static RampEvent parseEvent (const juce::String& text, bool engage);
};
