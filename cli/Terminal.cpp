/*
 * Tells whether stdout is a terminal and draws a one-line progress bar that overwrites itself.
 */
#include "Terminal.h"

#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
#else
 #include <unistd.h>
#endif

bool Terminal::stdoutIsTerminal()
{
   #if JUCE_WINDOWS
    return _isatty (1) != 0;
   #else
    return isatty (STDOUT_FILENO) != 0;
   #endif
}

void Terminal::drawProgressBar (float progress, const juce::String& label)
{
    // Progress 0.5 fills 15 of 30 cells. The carriage return and the fixed label width let each
    // bar cover the last.
    const int filled = juce::jlimit (0, 30, (int) (progress * 30.0f));
    std::cout << "\r[" << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", 30 - filled) << "] "
              << juce::String (juce::jlimit (0, 100, (int) (progress * 100.0f))).paddedLeft (' ', 3) << "%  "
              << label.substring (0, 40).paddedRight (' ', 40) << std::flush;
}
