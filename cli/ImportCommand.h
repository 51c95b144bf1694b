#pragma once

#include "CliArguments.h"

/** "import FILE [--chain NAME|N] [--out STATE]": a Studio One chain appended to a fresh chain,
    as the editor's import does, reported with the editor's texts. Message thread. */
class ImportCommand
{
public:
    static int run (CliArguments&);
    static juce::String help();
};
