#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

/** One direction of wake-ups between the two processes of a sandboxed slot, on a 32-bit
    counter inside their shared block: a futex on that word on Linux, a named auto-reset event
    on Windows. The waiter only ever trusts the word itself; a wake-up is a hint.
    One thread notifies, one thread waits. */
class SandboxSignal
{
public:
    SandboxSignal() = default;
    ~SandboxSignal();

    /** name: the event's platform name on Windows (ignored on Linux); create: the host makes
        it, the sandbox opens it. */
    bool open (std::atomic<std::uint32_t>& word, const juce::String& name, bool create);
    void close();

    /** Wakes the waiter after the word was changed. */
    void notify() noexcept;

    /** Spins for up to spinMicros, then sleeps, until the word differs from `unchanged` or
        timeoutMicros have passed in all (< 0: no limit). True when it changed. */
    bool waitWhileEquals (std::uint32_t unchanged, std::int64_t spinMicros, std::int64_t timeoutMicros) noexcept;

    /** The platform's name for an event of this base name ("Local\<base>" on Windows). */
    static juce::String platformName (const juce::String& baseName);

private:
    std::atomic<std::uint32_t>* word = nullptr;
    intptr_t event = 0;

    bool sleepWhileEquals (std::uint32_t unchanged, std::int64_t micros) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SandboxSignal)
};
