#include "ScannerWorkerApp.h"
#include "ProcessErrorMode.h"

void ScannerWorkerApp::initialise (const juce::String& commandLine)
{
    ProcessErrorMode::silenceErrorDialogs();
    worker = std::make_unique<ScannerWorker>();
    if (! worker->initialiseFromCommandLine (commandLine, ScannerWorker::uniqueId, 0))
    {
        worker.reset();
        quit();
    }
}

START_JUCE_APPLICATION (ScannerWorkerApp)
