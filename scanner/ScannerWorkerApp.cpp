/*
 * Starts the process in one of two roles, chosen by a flag on the command line, and quits when the
 * chosen worker cannot connect. Exactly one of the two workers is created per run.
 */
#include "ScannerWorkerApp.h"
#include "ParentWatch.h"
#include "ProcessErrorMode.h"

void ScannerWorkerApp::initialise (const juce::String& commandLine)
{
    // Comes before either worker exists, so it already holds when the first plug-in is loaded.
    ProcessErrorMode::silenceErrorDialogs();

    // "--slot-host <host process id>": this run hosts one slot's plug-in for that process.
    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    const int hostFlag = arguments.indexOf ("--slot-host");
    if (hostFlag >= 0)
    {
        ParentWatch::start (arguments[hostFlag + 1].getIntValue());
        slotHost = std::make_unique<SlotHostWorker>();
        if (! slotHost->initialiseFromCommandLine (commandLine, SlotHostWorker::uniqueId, 0))
        {
            slotHost.reset();
            quit();
        }
        return;
    }

    worker = std::make_unique<ScannerWorker>();
    if (! worker->initialiseFromCommandLine (commandLine, ScannerWorker::uniqueId, 0))
    {
        worker.reset();
        quit();
    }
}

START_JUCE_APPLICATION (ScannerWorkerApp)
