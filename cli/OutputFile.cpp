/*
 * Writes go through a CheckedStream into a temporary file, which commit moves over the target. The
 * stream leaves two records in its owner: writeFailed, which stays set after one failure, and end,
 * the furthest position written. commit checks both before it replaces the target, so a throw up
 * to then leaves the old file in place.
 */
#include "OutputFile.h"

#include "CliPlatform.h"

// Works on the owner's file, which commit closes and resets, so no call may come after that.
class OutputFile::CheckedStream : public juce::OutputStream
{
public:
    explicit CheckedStream (OutputFile& o) : owner (o) {}

    void flush() override { owner.file->flush(); }

    bool setPosition (juce::int64 position) override { return note (owner.file->setPosition (position)); }
    juce::int64 getPosition() override { return owner.file->getPosition(); }

    bool write (const void* data, size_t numBytes) override
    {
        const bool ok = note (owner.file->write (data, numBytes));
        // A maximum, since a writer may seek back to its header: 1044 bytes written, then 44 again
        // from position 0, leave end at 1044.
        owner.end = juce::jmax (owner.end, owner.file->getPosition());
        return ok;
    }

private:
    bool note (bool ok)
    {
        owner.writeFailed = owner.writeFailed || ! ok;
        return ok;
    }

    OutputFile& owner;
};

OutputFile::OutputFile (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
    if (target.isDirectory())
        throw CliError (failure ("it is a folder"));
    file = temporary.getFile().createOutputStream();
    if (file == nullptr || file->failedToOpen())
        throw CliError (failure (file != nullptr ? file->getStatus().getErrorMessage() : juce::String()));
}

std::unique_ptr<juce::OutputStream> OutputFile::createStream()
{
    jassert (file != nullptr);
    return std::make_unique<CheckedStream> (*this);
}

void OutputFile::commit()
{
    // The stream's own flush leaves unreported a buffer written only in part; the size on disk
    // shows that, and the sync a failure that only the disk reports.
    file->flush();
    // Copied before reset destroys the stream; the size is read after it, once the file is closed.
    const auto status = file->getStatus();
    file.reset();
    if (writeFailed || status.failed() || temporary.getFile().getSize() != end)
        throw CliError (failure (status.failed() ? status.getErrorMessage() : juce::String ("only part of it reached the disk")));
    if (target.existsAsFile() && ! CliPlatform::keepAccess (target, temporary.getFile()))
        throw CliError (failure ("the access of the file there could not be kept"));
    if (! temporary.overwriteTargetFileWithTemporary())
        throw CliError (failure ("it could not replace the file there"));
    // The target is already replaced here, so this error does not say that it cannot be written.
    if (! CliPlatform::syncFolder (target.getParentDirectory()))
        throw CliError (target.getFullPathName() + ": written, but its folder could not be synced to the disk");
}

juce::String OutputFile::failure (const juce::String& reason) const
{
    return target.getFullPathName() + ": cannot be written" + (reason.isNotEmpty() ? " (" + reason.trim() + ")" : juce::String());
}
