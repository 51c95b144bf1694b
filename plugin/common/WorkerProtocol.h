#pragma once

#include <juce_core/juce_core.h>

/** The framework's coordinator/worker messages, which travel between the real ones: eight
    bytes each. The plug-in sends "start" once and "kill" when it lets the worker go; both ends
    ping every second and count the other as lost when nothing has come for their timeout. */
namespace WorkerProtocol
{
constexpr size_t specialMessageSize = 8;
constexpr const char* startMessage = "__ipc_st";
constexpr const char* killMessage = "__ipc_k_";
constexpr const char* pingMessage = "__ipc_p_";
constexpr int pingIntervalMs = 1000;
/** What a worker waits for when its command line names no timeout, as the framework does. */
constexpr int defaultTimeoutMs = 8000;

inline bool isSpecial (const juce::MemoryBlock& message, const char* special)
{
    return message.matches (special, specialMessageSize);
}

/** Pings that may pass without a message before the other end counts as lost. */
constexpr int pingsAllowed (int timeoutMs)
{
    return timeoutMs / pingIntervalMs + 1;
}
} // namespace WorkerProtocol
