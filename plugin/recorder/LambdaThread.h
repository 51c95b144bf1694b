/*
 * Adapts a std::function to juce::Thread: run() calls it once, so the thread ends when the
 * function returns.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** A thread that runs a stored function. */
class LambdaThread : public juce::Thread
{
public:
    LambdaThread (const juce::String& name, std::function<void()> f) : juce::Thread (name), function (std::move (f)) {}
    ~LambdaThread() override { function = nullptr; }

    void run() override { function(); }

private:
    std::function<void()> function;
};
