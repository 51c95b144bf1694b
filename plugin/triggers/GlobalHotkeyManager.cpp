/*
 * Callers queue a request, wake the hotkey thread and block until it answers or the wait runs out.
 * That thread creates and opens the key system, then alternates between answering queued requests
 * and waiting for presses, which it passes on to the message thread. The request list is shared
 * under requestLock; the bindings and id counters need no lock because they stay on the hotkey
 * thread.
 */
#include "GlobalHotkeyManager.h"

#include "HotkeySystem.h"

#include <juce_events/juce_events.h>

#include <map>
#include <vector>

namespace
{
constexpr int maxSystemId = 0xBFFF; // the range the system leaves to applications
constexpr int idleWaitMs = 100;

struct Request
{
    enum class Kind { registration, unregistration };

    Kind kind;
    int id = -1;
    HotkeyCombo combo;
    GlobalHotkeyManager::Callback callback;
    // The event and the result are shared, because a caller that times out leaves while the thread
    // may still hold the request; the thread then signals and stores into objects that are still
    // alive.
    std::shared_ptr<juce::WaitableEvent> done = std::make_shared<juce::WaitableEvent> (true);
    // Starts at -1, so a caller that gives up before the answer reads a failure.
    std::shared_ptr<std::atomic<int>> result = std::make_shared<std::atomic<int>> (-1);
};

// One system hotkey and its listeners, as pairs of registration id and callback. A binding exists
// only while it has at least one listener.
struct Binding
{
    HotkeyCombo combo;
    int systemId = 0;
    std::vector<std::pair<int, GlobalHotkeyManager::Callback>> registrations;
};
} // namespace

class GlobalHotkeyManager::Impl : private juce::Thread
{
public:
    Impl() : juce::Thread ("Vintaro GlobalHotkeys") { startThread(); }

    ~Impl() override
    {
        // The exit flag is set before the wake-up, so the loop sees it as soon as its wait
        // returns.
        signalThreadShouldExit();
        if (systemCreated.load())
            system->wake();
        stopThread (requestTimeoutMs);
    }

    int registerHotkey (const HotkeyCombo& combo, Callback callback)
    {
        if (combo.keyCode == 0)
            return -1;

        // This event stays signalled once set, so only calls made during start-up wait here.
        ready.wait (requestTimeoutMs);
        Request request { Request::Kind::registration };
        request.combo = combo;
        request.callback = std::move (callback);
        // Both pointers are copied first, because the request is moved away into the queue.
        auto done = request.done;
        auto result = request.result;
        enqueue (std::move (request));
        done->wait (requestTimeoutMs);
        return result->load();
    }

    void unregisterHotkey (int id)
    {
        // With no thread running nobody would answer, and the caller would block for the whole
        // timeout.
        if (id < 0 || ! isThreadRunning())
            return;

        Request request { Request::Kind::unregistration };
        request.id = id;
        auto done = request.done;
        enqueue (std::move (request));
        done->wait (requestTimeoutMs);
    }

private:
    juce::WaitableEvent ready { true };
    juce::CriticalSection requestLock;
    std::vector<Request> requests;
    std::unique_ptr<HotkeySystem> system;
    // Guards the system pointer for other threads: it turns true only after the object is created
    // and opened, so whoever reads true may call wake.
    std::atomic<bool> systemCreated { false };

    // Touched by the hotkey thread only.
    std::map<juce::String, Binding> bindings;
    int nextRegistrationId = 1;
    int nextSystemId = 1;

    void enqueue (Request request)
    {
        {
            const juce::ScopedLock sl (requestLock);
            requests.push_back (std::move (request));
        }
        // Skipping the wake-up before the system exists loses nothing: the thread empties the
        // queue before its first wait.
        if (systemCreated.load())
            system->wake();
    }

    void run() override
    {
        system = HotkeySystem::create();
        system->open(); // without a display every registration simply fails
        systemCreated = true;
        ready.signal();

        while (! threadShouldExit())
        {
            processRequests();
            if (threadShouldExit())
                break;
            system->waitForEvents (idleWaitMs, [this] (int systemId) { dispatchPress (systemId); });
        }

        // Done here rather than in the destructor, because the registrations belong to this
        // thread.
        for (const auto& [identity, binding] : bindings)
            system->unregisterKey (binding.systemId);
        bindings.clear();
    }

    void processRequests()
    {
        std::vector<Request> pending;
        {
            // Swapping the list out keeps the lock short; callers can queue more while the system
            // calls run.
            const juce::ScopedLock sl (requestLock);
            pending.swap (requests);
        }

        for (auto& request : pending)
        {
            if (request.kind == Request::Kind::registration)
                request.result->store (addRegistration (request.combo, std::move (request.callback)));
            else
                removeRegistration (request.id);
            // Signalled after the result is stored, so a woken caller reads the final value.
            request.done->signal();
        }
    }

    int addRegistration (const HotkeyCombo& combo, Callback callback)
    {
        const auto identity = combo.getIdentityKey();
        const auto existing = bindings.find (identity);
        if (existing != bindings.end())
        {
            // No system call is needed here. If the first two registrations ever made are both
            // Ctrl + F1, they get ids 1 and 2 but share system id 1.
            existing->second.registrations.emplace_back (nextRegistrationId, std::move (callback));
            return nextRegistrationId++;
        }

        const int systemId = nextSystemId++; // used up whether or not the system accepts it
        if (systemId > maxSystemId || ! system->registerKey (systemId, combo))
            return -1;

        Binding binding { combo, systemId, {} };
        binding.registrations.emplace_back (nextRegistrationId, std::move (callback));
        bindings.emplace (identity, std::move (binding));
        return nextRegistrationId++;
    }

    void removeRegistration (int id)
    {
        for (auto it = bindings.begin(); it != bindings.end(); ++it)
        {
            auto& list = it->second.registrations;
            const auto found = std::find_if (list.begin(), list.end(), [id] (const auto& r) { return r.first == id; });
            if (found == list.end())
                continue;

            list.erase (found);
            if (list.empty())
            {
                system->unregisterKey (it->second.systemId);
                // Erasing invalidates the iterator, which is fine only because the function
                // returns straight after; an id occurs once, so there is nothing more to find.
                bindings.erase (it);
            }
            return;
        }
    }

    void dispatchPress (int systemId)
    {
        // A press whose binding has gone meanwhile matches nothing and is dropped.
        for (const auto& [identity, binding] : bindings)
        {
            if (binding.systemId != systemId)
                continue;
            // Posted one by one in list order; the message thread runs them in that order.
            for (const auto& registration : binding.registrations)
                juce::MessageManager::callAsync (registration.second);
            return;
        }
    }
};

GlobalHotkeyManager::GlobalHotkeyManager() : impl (std::make_unique<Impl>()) {}
GlobalHotkeyManager::~GlobalHotkeyManager() = default;

std::shared_ptr<GlobalHotkeyManager> GlobalHotkeyManager::getShared()
{
    static juce::SpinLock lock;
    static std::weak_ptr<GlobalHotkeyManager> shared;

    // The lock covers both the check and the creation, so two simultaneous callers get the same
    // manager. The weak pointer does not keep it alive: it ends with its last holder.
    const juce::SpinLock::ScopedLockType sl (lock);
    auto manager = shared.lock();
    if (manager == nullptr)
    {
        manager = std::make_shared<GlobalHotkeyManager>();
        shared = manager;
    }
    return manager;
}

int GlobalHotkeyManager::registerHotkey (const HotkeyCombo& combo, Callback callback)
{
    return impl->registerHotkey (combo, std::move (callback));
}

void GlobalHotkeyManager::unregisterHotkey (int id)
{
    impl->unregisterHotkey (id);
}
