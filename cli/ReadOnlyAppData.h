#pragma once

#include <juce_core/juce_core.h>

/** Keeps the application-data folder untouched by a command whose job is not to write there:
    the chain engine writes its logs and settings as it runs, so it runs on a private copy of
    the folder's files, removed afterwards. Main thread, before the engine starts. */
class ReadOnlyAppData
{
public:
    ReadOnlyAppData();
    ~ReadOnlyAppData();

private:
    juce::File copy;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyAppData)
};
