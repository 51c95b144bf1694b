/*
 * Answers scan requests with the plug-in descriptions found in one file, written as XML. A request
 * is first tried on the pipe's reader thread; if that finds nothing, it is queued and tried again
 * on the message thread, whose result is sent even when empty. Both threads go through doScan
 * under workerLock, which also guards the queue.
 */
#include "ScannerWorker.h"

#include "Vst3ModuleProbe.h"
#include "plugin/discovery/ScannerSuperprocess.h"

ScannerWorker::ScannerWorker() : PipeWorker (ScannerSuperprocess::maxReplyBytes)
{
    formatManager.addDefaultFormats();
}

ScannerWorker::~ScannerWorker()
{
    // The reader thread must be gone before the update is cancelled, or it could trigger another
    // one on a half destroyed object.
    closeConnection();
    cancelPendingUpdate();
}

void ScannerWorker::handleMessageFromCoordinator (juce::MemoryBlock&& message)
{
    if (message.isEmpty())
        return;

    const std::lock_guard<std::mutex> lock (workerLock);
    auto results = doScan (message);
    if (! results.isEmpty())
    {
        sendResults (results);
        return;
    }

    // Nothing found here: the framework's own lister may need the message thread.
    pendingRequests.push_back (std::move (message));
    triggerAsyncUpdate();
}

void ScannerWorker::handleConnectionLost()
{
    juce::JUCEApplicationBase::quit();
}

void ScannerWorker::handleAsyncUpdate()
{
    for (;;)
    {
        const std::lock_guard<std::mutex> lock (workerLock);
        if (pendingRequests.empty())
            return;

        // doScan reads the request in place in the queue, so it is removed only afterwards.
        sendResults (doScan (pendingRequests.front()));
        pendingRequests.pop_front();
    }
}

juce::OwnedArray<juce::PluginDescription> ScannerWorker::doScan (const juce::MemoryBlock& request)
{
    juce::MemoryInputStream input (request, false);
    const auto formatName = input.readString();
    const auto identifier = input.readString();

    juce::OwnedArray<juce::PluginDescription> results;

    juce::AudioPluginFormat* format = nullptr;
    for (auto* candidate : formatManager.getFormats())
        if (candidate->getName() == formatName)
            format = candidate;
    // An unknown format gives no results, so the request passes through the queue and is answered
    // with an empty list.
    if (format == nullptr)
        return results;

    if (formatName == "VST3" && Vst3ModuleProbe::probeVst3Module (identifier, results))
        return results;

    juce::PluginDescription question;
    question.fileOrIdentifier = identifier;
    question.uniqueId = question.deprecatedUid = 0;

    // On the reader thread the lister runs only for formats that need the message thread free
    // meanwhile; for others the empty result sends the request on to the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread() || format->requiresUnblockedMessageThreadDuringCreation (question))
        format->findAllTypesForFile (results, identifier);
    return results;
}

juce::String ScannerWorker::makeReplyText (const juce::OwnedArray<juce::PluginDescription>& results)
{
    juce::XmlElement list ("LIST");
    for (auto* description : results)
        list.addChildElement (description->createXml().release());
    return list.toString();
}

void ScannerWorker::sendResults (const juce::OwnedArray<juce::PluginDescription>& results)
{
    auto text = makeReplyText (results);
    // PipeWorker was given the same cap, so a longer text would not be sent at all and the request
    // would stay unanswered.
    if (text.getNumBytesAsUTF8() > ScannerSuperprocess::maxReplyBytes)
        text = makeReplyText ({});
    sendMessageToCoordinator (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
