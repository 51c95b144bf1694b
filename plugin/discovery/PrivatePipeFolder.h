#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Pipes to a worker process that other users of the machine can neither read nor write.
    POSIX: a fresh folder that only this user can enter, removed on destruction. Windows: each
    pipe is created here first, with access for this user alone (see makePipeName). */
class PrivatePipeFolder
{
public:
    PrivatePipeFolder();
    ~PrivatePipeFolder();

    bool isValid() const;
    /** A fresh pipe name, in the form the worker's command line carries; empty on failure. */
    juce::String makePipeName();

private:
    juce::File folder;
    std::vector<intptr_t> reservedHandles;

    JUCE_DECLARE_NON_COPYABLE (PrivatePipeFolder)
};
