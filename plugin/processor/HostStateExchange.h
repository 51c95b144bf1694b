#pragma once

#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

/** Hands the host its saves and restores, made on the message thread, where hosted plug-ins
    are created and asked for their state and the editor changes the chain.

    A host that asks on another thread waits at most hostWaitMs: a host whose message thread
    is itself waiting for that thread would otherwise deadlock. A save that does not finish
    in time answers with the last complete state made on the message thread (kept current as
    the chain changes); a restore that does not start in time runs as soon as the message
    thread is free, and until then a save answers with that pending state. A save that cannot
    be made (too large) answers with the last one too. The host is never handed an empty or
    partial state.

    Threads: getState and setState on any thread; refresh and markDirty on the message
    thread (markDirty also on the audio thread). Locks: lock guards the last state and the
    pending restore; it is never held while saving or restoring. */
class HostStateExchange
{
public:
    static constexpr int hostWaitMs = 3000;

    /** What a save asks of the hosted plug-ins: the host's own saves take every plug-in's
        state fresh; the kept state's refreshes take again only what reported a change (and,
        between two of those, only the chain's own settings). */
    enum class SaveKind
    {
        full,
        ownFields,
        withPluginChanges
    };
    /** False when no state could be made (too large): the host then gets the last one. */
    using SaveFn = std::function<bool (juce::MemoryBlock&, SaveKind)>;
    using RestoreFn = std::function<void (const juce::XmlElement&)>;

    /** Both run on the message thread only. */
    HostStateExchange (SaveFn save, RestoreFn restore);
    ~HostStateExchange();

    void getState (juce::MemoryBlock& destination);
    /** data: a state block, root: what the caller read from it (read once, restored as is). */
    void setState (const void* data, int sizeInBytes, std::unique_ptr<juce::XmlElement> root);

    /** A state that could not be read, while the chain is empty: handed back to the host as
        it came until the chain changes, so a project whose state cannot be read here is not
        overwritten with an empty chain by the next save. Any thread. */
    void keepUnread (const void* data, int sizeInBytes);

    /** Something the chain's own settings hold has changed. */
    void markDirty() noexcept { dirty = true; }
    /** A hosted plug-in reported a change (any thread, the audio thread included): during
        automation this comes often, so it is taken up less often. */
    void markPluginChanged() noexcept { pluginChanged = true; }
    /** Message thread: makes the kept state current when something changed; the plug-ins'
        reported changes are taken up only with includePluginChanges. */
    void refreshIfDirty (bool includePluginChanges);
    /** Message thread: saves whole now and keeps the result. */
    void refresh();

private:
    struct Job
    {
        juce::WaitableEvent done;
        juce::MemoryBlock result;
    };

    SaveFn save;
    RestoreFn restore;
    juce::CriticalSection lock;
    juce::MemoryBlock lastState;
    struct PendingRestore
    {
        juce::MemoryBlock bytes; ///< handed back to a save until the restore has run
        std::unique_ptr<juce::XmlElement> root;
    };
    std::unique_ptr<PendingRestore> pendingRestore;
    std::atomic<bool> dirty { false }, pluginChanged { false }, keepingUnread { false };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    static bool onMessageThread();
    void saveOnMessageThread (juce::MemoryBlock& destination, SaveKind kind);
    void runPendingRestore();
    /** Posts a job to the message thread; true when it ran within hostWaitMs. */
    bool postAndWait (std::function<void (Job&)> work, std::shared_ptr<Job> job);
};
