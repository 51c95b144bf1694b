/*
 * Creates a sandboxed instance on a separate thread and hands the result over once. run stores the
 * result under lock before it raises done and signals finished, so whoever has seen either can
 * call take.
 */
#include "SandboxLaunch.h"

#include "SandboxWaitScope.h"

SandboxLaunch::SandboxLaunch (juce::File p, juce::PluginDescription d, PluginLoader::Settings s, juce::MemoryBlock st,
                              std::function<void()> callback)
    : juce::Thread ("Vintaro sandbox start"), program (std::move (p)), description (std::move (d)), settings (s),
      state (std::move (st)), onDone (std::move (callback))
{
    startThread();
}

SandboxLaunch::~SandboxLaunch()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        cancelled = true;
        if (starting != nullptr)
            starting->markDown(); // its requests return at once
    }
    // Only the program's own start (connecting to it) can still take a moment.
    stopThread (SandboxSession::startTimeoutMs + 1000);
}

void SandboxLaunch::run()
{
    const SandboxWaitScope asLongAsItTakes (SandboxWaitScope::Kind::starting);
    auto created = SandboxedPluginInstance::create (program, description, settings, state, [this] (SandboxSession* session) {
        const std::lock_guard<std::mutex> guard (lock);
        starting = session;
        // The destructor may have come before there was a session and found starting null; the
        // flag it left behind ends the session here.
        if (cancelled && session != nullptr)
            session->markDown();
    });
    {
        const std::lock_guard<std::mutex> guard (lock);
        result = std::move (created);
    }
    done = true;
    finished.signal();
    // Skipped once stopThread has asked the thread to exit, as the launch is then being destroyed.
    if (onDone && ! threadShouldExit())
        onDone();
}

SandboxedPluginInstance::Created SandboxLaunch::take()
{
    const std::lock_guard<std::mutex> guard (lock);
    return std::move (result);
}
