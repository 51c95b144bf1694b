#pragma once

#include "CliArguments.h"

/** Where a command writes a file (a render, an imported state): a temporary file beside the
    target, moved over it only once every byte is known to be on disk. A target that exists
    stays as it was until then, and a command that fails or gives up (the object destroyed
    uncommitted) leaves no file behind. Main thread.

    The WAV writer ignores failures of its closing header and the file stream those of its
    last flush, so the stream handed out keeps every failure for commit to see. */
class OutputFile
{
public:
    /** Throws CliError when no file can be made beside the target. */
    explicit OutputFile (const juce::File& target);

    /** Writes through to the temporary file; may be handed to a writer that owns it. */
    std::unique_ptr<juce::OutputStream> createStream();
    /** After the stream is gone: flushes and closes the file, checks it, gives it the access
        of the file it replaces, moves it over the target and syncs the folder. Throws CliError
        (and the file is removed) when any write failed. */
    void commit();
    /** One line for the user, naming the target. */
    juce::String failure (const juce::String& reason) const;

private:
    class CheckedStream;

    juce::File target;
    // Declared before the stream, so the file is closed before it is removed (as Windows needs).
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> file;
    bool writeFailed = false;
    juce::int64 end = 0;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
