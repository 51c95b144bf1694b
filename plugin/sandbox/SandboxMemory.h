#pragma once

#include <juce_core/juce_core.h>

/** The shared block of one sandboxed slot: created by the host under a fresh name that only
    this user may open, opened by the sandbox by the name the host hands it (getPeerName), and
    unnamed as soon as the sandbox has it, so the memory goes with the last of the two
    processes, however they end. Its size is fixed for good: a sandbox cannot shrink it under
    the host's feet (a copy into a shrunk mapping would kill the host's audio thread). On Linux
    it is a sealed memory file the sandbox opens through the host's descriptor and closes
    once mapped; a Windows section never changes size.
    One owner thread; the mapping itself is read and written by both audio threads. */
class SandboxMemory
{
public:
    SandboxMemory() = default;
    ~SandboxMemory();

    /** A fresh, zero-filled block; fails when the name exists already (someone else's). */
    bool create (const juce::String& name, size_t numBytes);
    /** Opens a block the host created by its peer name: it must belong to this user, be open
        to nobody else, hold at least numBytes and be unable to change size. */
    bool openExisting (const juce::String& peerName, size_t numBytes);
    /** What the sandbox opens the block by (valid until unlinkName). */
    juce::String getPeerName() const;
    /** Removes the name; the mappings stay valid. */
    void unlinkName();
    void close();

    void* data() const noexcept { return view; }
    bool isOpen() const noexcept { return view != nullptr; }

    /** The platform's name for a block: "/<base>" on Linux, "Local\<base>" on Windows. */
    static juce::String platformName (const juce::String& baseName);
    /** Whether a block created under that platform name can still be opened by anyone. */
    static bool nameExists (const juce::String& name);

private:
    void* view = nullptr;
    size_t mappedBytes = 0;
    intptr_t handle = -1;
    juce::String createdName;

    /** Maps numBytes of an open object (file descriptor or mapping handle), closing it on failure. */
    bool adopt (intptr_t object, size_t numBytes);

    JUCE_DECLARE_NON_COPYABLE (SandboxMemory)
};
