#include "ScannerWorkerApp.h"

void ScannerWorkerApp::initialise (const juce::String& commandLine)
{
    worker = std::make_unique<ScannerWorker>();
    if (! worker->initialiseFromCommandLine (commandLine, ScannerWorker::uniqueId, 0))
    {
        worker.reset();
        quit();
    }
}

START_JUCE_APPLICATION (ScannerWorkerApp)
