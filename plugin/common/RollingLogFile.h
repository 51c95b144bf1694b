#pragma once

#include <juce_core/juce_core.h>

/** A log file that several threads and processes append lines to, rolled over when it has
    reached limitBytes: "X.log" is renamed to "X.old.log", replacing the previous older file,
    and the next line starts a new "X.log". Any thread.

    Each line goes to the end of the file in one write, so concurrent lines never overlap.
    When several processes find the file full at once, only that file is renamed, once: never
    the new file that may already stand at the path. A line racing with the rename lands whole
    in one file or the other. */
class RollingLogFile
{
public:
    static constexpr juce::int64 limitBytes = 1024 * 1024;

    /** Where a full file goes: "X.log" -> "X.old.log". */
    static juce::File olderFile (const juce::File& file);

    /** Rolls the file over when it is full, then appends the bytes; false when they could
        not be written. */
    static bool append (const juce::File& file, const void* data, size_t numBytes);

private:
    /** Held across the size check, the roll-over and the append where the platform needs it
        to keep lines in order (none elsewhere); waits briefly, never for ever. */
    static std::shared_ptr<void> lockAppends();
    /** Renames the file to olderFile when it is still the full file at that path. */
    static void rollOver (const juce::File& file);
    /** One write at the end of the file, which is created when missing. */
    static bool appendAtEnd (const juce::File& file, const void* data, size_t numBytes);
};
