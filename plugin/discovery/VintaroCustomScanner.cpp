/*
 * Examines plug-in files for a JUCE known-plug-in list by sending each to a worker process and
 * polling for the answer, so a plug-in that crashes or hangs takes down the worker and not the
 * host. The worker is started for the first file that needs it and reused while it answers; after
 * a failure or a skip it is dropped, and the next file starts a new one. Returning false marks the
 * file as failed, and JUCE then adds it to the list's own blacklist; true means it is dealt with,
 * even if nothing was found.
 */
#include "VintaroCustomScanner.h"

VintaroCustomScanner::VintaroCustomScanner (std::function<bool()> shouldExitFn,
                                            std::function<bool()> skipRequestedFn,
                                            std::function<bool (const juce::String&)> isBlacklistedFn,
                                            std::function<void (const juce::String&)> onFileStartFn,
                                            FileFinished onFileFinishedFn)
    : shouldExit (std::move (shouldExitFn)),
      skipRequested (std::move (skipRequestedFn)),
      isBlacklisted (std::move (isBlacklistedFn)),
      onFileStart (std::move (onFileStartFn)),
      onFileFinished (std::move (onFileFinishedFn))
{
}

VintaroCustomScanner::~VintaroCustomScanner()
{
    superprocess.reset();
}

// Called by JUCE at the end of a pass; a later pass starts a new worker on demand.
void VintaroCustomScanner::scanFinished()
{
    superprocess.reset();
}

void VintaroCustomScanner::report (const juce::String& file, const char* status, juce::uint32 startMs, int count)
{
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // is 16 ms.
    if (onFileFinished)
        onFileFinished (file, status, juce::Time::getMillisecondCounter() - startMs, count);
}

bool VintaroCustomScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                               juce::OwnedArray<juce::PluginDescription>& result,
                                               const juce::String& fileOrIdentifier)
{
    if (isBlacklisted && isBlacklisted (fileOrIdentifier))
    {
        if (onFileFinished)
            onFileFinished (fileOrIdentifier, "SKIP(blacklisted)", 0, 0);
        return true;
    }

    if (! scanInWorker (format.getName(), fileOrIdentifier, result))
    {
        // The worker may be hung or gone, so it cannot serve the next file.
        superprocess.reset();
        return false;
    }

    if (skipHappened)
    {
        // The worker is still busy with the skipped file, and its late reply would be taken for
        // the answer about the next one.
        superprocess.reset();
        skipHappened = false;
    }
    return true;
}

bool VintaroCustomScanner::scanInWorker (const juce::String& formatName, const juce::String& file,
                                         juce::OwnedArray<juce::PluginDescription>& result)
{
    if (onFileStart)
        onFileStart (file);
    const auto startMs = juce::Time::getMillisecondCounter();

    if (superprocess == nullptr)
    {
        superprocess = std::make_unique<ScannerSuperprocess>();
        superprocess->launchWorkerProcess (workerFile); // a worker that did not start fails the send
    }

    juce::MemoryOutputStream request;
    // Two null-terminated UTF-8 strings, format name first.
    request.writeString (formatName);
    request.writeString (file);

    if (! superprocess->sendMessageToWorker (request.getMemoryBlock()))
    {
        report (file, "WORKER_UNAVAILABLE", startMs, 0);
        return false;
    }

    // Counted from after the send, so the time to launch a worker does not shorten the file's own
    // limit; startMs does include it.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) perFileTimeoutMs;

    for (;;)
    {
        // Stop and skip are tested before each wait of at most 50 ms, which bounds how long either
        // goes unnoticed. Both return true, so an interrupted file is not recorded as failed.
        if (shouldExit && shouldExit())
        {
            report (file, "ABORTED", startMs, 0);
            return true;
        }
        if (skipRequested && skipRequested())
        {
            skipHappened = true;
            report (file, "SKIPPED", startMs, 0);
            return true;
        }
        // Compared as a difference, so a wrap of the counter does not end the wait early.
        if ((juce::int32) (juce::Time::getMillisecondCounter() - deadline) > 0)
        {
            report (file, "TIMEOUT", startMs, 0);
            return false;
        }

        auto [state, reply] = superprocess->getResponse();
        if (state == ScannerSuperprocess::ResponseState::timeout)
            continue;

        // A missing reply or another root tag adds no plug-ins, but with gotResult it still counts
        // as "OK" with 0 types.
        if (reply != nullptr && reply->hasTagName ("LIST"))
        {
            for (auto* child : reply->getChildIterator())
            {
                // Only what answers the question asked: a named plug-in of this format in this file.
                juce::PluginDescription description;
                if (description.loadFromXml (*child) && description.name.isNotEmpty()
                    && description.pluginFormatName == formatName && description.fileOrIdentifier == file)
                    result.add (new juce::PluginDescription (description));
            }
        }

        // When the connection ended right after the reply, the descriptions are kept in result but
        // the file is still reported as lost.
        const bool ok = state == ScannerSuperprocess::ResponseState::gotResult;
        report (file, ok ? "OK" : "CONNECTION_LOST", startMs, result.size());
        return ok;
    }
}
