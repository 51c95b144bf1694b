#include "HostStateExchange.h"

HostStateExchange::HostStateExchange (SaveFn s, RestoreFn r) : save (std::move (s)), restore (std::move (r)) {}

HostStateExchange::~HostStateExchange()
{
    alive->store (false);
}

bool HostStateExchange::onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

void HostStateExchange::saveOnMessageThread (juce::MemoryBlock& destination, SaveKind kind)
{
    runPendingRestore();
    if (keepingUnread.load())
    {
        if (! dirty.load())
        {
            const juce::ScopedLock sl (lock);
            destination = lastState;
            return;
        }
        keepingUnread = false; // the chain changed since: it is what the project holds now
    }
    dirty = false;
    if (kind != SaveKind::ownFields)
        pluginChanged = false;
    const bool made = save (destination, kind);
    const juce::ScopedLock sl (lock);
    if (made)
        lastState = destination;
    else
        destination = lastState; // the host keeps what it had rather than nothing
}

void HostStateExchange::refresh()
{
    juce::MemoryBlock state;
    saveOnMessageThread (state, SaveKind::full);
}

void HostStateExchange::refreshIfDirty (bool includePluginChanges)
{
    juce::MemoryBlock state;
    if (includePluginChanges && pluginChanged.load())
        saveOnMessageThread (state, SaveKind::withPluginChanges);
    else if (dirty.load())
        saveOnMessageThread (state, SaveKind::ownFields);
}

void HostStateExchange::runPendingRestore()
{
    std::unique_ptr<PendingRestore> state;
    {
        const juce::ScopedLock sl (lock);
        state = std::move (pendingRestore);
        // Until the restore has run and the chain saved again, the state the host gave is the
        // newest complete one: a host saving meanwhile must not get the chain it replaced.
        if (state != nullptr)
            lastState = state->bytes;
    }
    if (state != nullptr)
    {
        restore (*state->root);
        dirty = true;
    }
}

bool HostStateExchange::postAndWait (std::function<void (Job&)> work, std::shared_ptr<Job> job)
{
    // The callback can run after the wait timed out or this object is gone, so it shares ownership
    // of alive and job.
    auto isAlive = alive;
    juce::MessageManager::callAsync ([isAlive, job, work] {
        if (isAlive->load())
            work (*job);
        job->done.signal();
    });
    return job->done.wait (hostWaitMs);
}

void HostStateExchange::getState (juce::MemoryBlock& destination)
{
    if (onMessageThread())
    {
        saveOnMessageThread (destination, SaveKind::full);
        return;
    }

    auto job = std::make_shared<Job>();
    if (postAndWait ([this] (Job& j) { saveOnMessageThread (j.result, SaveKind::full); }, job))
    {
        destination = job->result;
        return;
    }

    // The message thread is busy (or waiting for us): the newest complete state.
    const juce::ScopedLock sl (lock);
    destination = pendingRestore != nullptr ? pendingRestore->bytes : lastState;
}

void HostStateExchange::keepUnread (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const juce::ScopedLock sl (lock);
    lastState = juce::MemoryBlock (data, (size_t) sizeInBytes);
    dirty = false;
    keepingUnread = true;
}

void HostStateExchange::setState (const void* data, int sizeInBytes, std::unique_ptr<juce::XmlElement> root)
{
    jassert (root != nullptr);
    keepingUnread = false;
    {
        const juce::ScopedLock sl (lock);
        pendingRestore.reset (new PendingRestore { juce::MemoryBlock (data, (size_t) sizeInBytes), std::move (root) });
    }

    if (onMessageThread())
    {
        runPendingRestore();
        return;
    }

    // Not waited for beyond hostWaitMs: it then runs when the message thread is free.
    postAndWait ([this] (Job&) { runPendingRestore(); }, std::make_shared<Job>());
}
