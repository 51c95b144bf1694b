#pragma once

#include <juce_core/juce_core.h>

/** A named block of shared memory visible to every process of the user's session and to no
    other user. A new block is zero-filled. */
class SharedMemoryBlock
{
public:
    enum class OpenResult { opened, unavailable, viewUnavailable };

    SharedMemoryBlock() = default;
    ~SharedMemoryBlock();

    /** Creates or opens the block called baseName (scoped to this user by the platform layer)
        and maps numBytes of it. */
    OpenResult open (const juce::String& baseName, size_t numBytes);
    void close();

    void* data() const noexcept { return view; }
    bool isOpen() const noexcept { return view != nullptr; }

    /** The name the platform sees for baseName: "/" + baseName + "_u" + the user id on Linux,
        "Local\\" + baseName on Windows, plus the session scope's suffix (SessionScope). */
    static juce::String platformName (const juce::String& baseName);

private:
    void* view = nullptr;
    size_t mappedBytes = 0;
    intptr_t handle = -1;

    JUCE_DECLARE_NON_COPYABLE (SharedMemoryBlock)
};
