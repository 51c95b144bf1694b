#pragma once

#include <juce_core/juce_core.h>

/** The user's application-data folder "Vintaro", where every side file lies. */
class AppDataFolder
{
public:
    /** The folder, created when missing (the result of creating it is not checked). */
    static juce::File get();

    /** The folder without touching the disk. */
    static juce::File location();

    /** Another folder for the rest of the process's life (the command-line program's
        --appdata); set before anything reads a side file. */
    static void useInstead (const juce::File& folder);
};
