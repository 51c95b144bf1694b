#pragma once

#include <juce_core/juce_core.h>

/** Progress for people watching a terminal; plain lines for logs and pipes. Main thread. */
class Terminal
{
public:
    static bool stdoutIsTerminal();
    /** Redraws one line: a 30-character bar, the percentage and a label. */
    static void drawProgressBar (float progress, const juce::String& label);
};
