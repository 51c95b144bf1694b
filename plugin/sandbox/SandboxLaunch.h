#pragma once

#include "SandboxedPluginInstance.h"

/** Starts a slot's sandbox (the process, the plug-in, its state and its preparation) on a
    thread of its own, so that the message thread waits for it only a moment: a plug-in that
    takes long, or hangs, there costs the host's window nothing. A hang is the sandbox
    watchdog's to find; the launch then ends with the sandbox marked as ended.

    Threads: made, waited for, taken and destroyed on the message thread; the start runs on
    the launch's thread, which calls onDone when it has finished.
    Locks: lock guards the session being started and the result. */
class SandboxLaunch : private juce::Thread
{
public:
    SandboxLaunch (juce::File program, juce::PluginDescription description, PluginLoader::Settings settings,
                   juce::MemoryBlock state, std::function<void()> onDone);
    /** Ends a sandbox still starting, at once, and waits for the thread (which then returns). */
    ~SandboxLaunch() override;

    /** Waits up to ms for the start to finish; whether it has. */
    bool waitFor (int ms) { return finished.wait (ms); }
    bool isDone() const noexcept { return done.load(); }
    /** Once done: the instance, or why there is none (once; later calls give nothing). */
    SandboxedPluginInstance::Created take();
    const juce::PluginDescription& getDescription() const noexcept { return description; }
    const PluginLoader::Settings& getSettings() const noexcept { return settings; }

private:
    const juce::File program;
    const juce::PluginDescription description;
    const PluginLoader::Settings settings;
    const juce::MemoryBlock state;
    const std::function<void()> onDone;

    std::mutex lock;
    SandboxSession* starting = nullptr;
    bool cancelled = false;
    SandboxedPluginInstance::Created result;
    juce::WaitableEvent finished { true };
    std::atomic<bool> done { false };

    void run() override;

    JUCE_DECLARE_NON_COPYABLE (SandboxLaunch)
};
