#include "HostThread.h"

#include <atomic>

namespace
{
/** The message thread as last found to be the host's (nullptr: not known to be). */
std::atomic<juce::Thread::ThreadID> hostsMessageThread { nullptr };
} // namespace

bool HostThread::isHostsUiThread()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return false;
    // Thread::getCurrentThread knows only the threads this module's framework started.
    const bool hosts = juce::Thread::getCurrentThread() == nullptr;
    hostsMessageThread = hosts ? juce::Thread::getCurrentThreadId() : nullptr;
    return hosts;
}

bool HostThread::messageThreadIsHosts()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr)
        return false;
    if (messages->isThisTheMessageThread())
        return isHostsUiThread();
    const auto known = hostsMessageThread.load();
    return known != nullptr && known == messages->getCurrentMessageThread();
}
