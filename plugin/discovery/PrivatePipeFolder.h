#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder that only this user can enter, for the pipes to a worker process: other
    users of the machine can then neither read nor write them. Removed on destruction. */
class PrivatePipeFolder
{
public:
    PrivatePipeFolder();
    ~PrivatePipeFolder();

    bool isValid() const { return folder != juce::File(); }
    /** A pipe name inside the folder, in the form the worker's command line carries. */
    juce::String makePipeName() const;

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PrivatePipeFolder)
};
