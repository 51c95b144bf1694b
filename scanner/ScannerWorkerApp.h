#pragma once

#include "ScannerWorker.h"
#include "SlotHostWorker.h"

/** The worker program, in one of two roles: the scanner (no window; serves one plug-in's scan
    requests until the connection ends, then quits) or, with "--slot-host", the sandbox that
    runs one slot's plug-in for a plug-in in another process. */
class ScannerWorkerApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VintaroScanner"; }
    const juce::String getApplicationVersion() override { return "2.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override
    {
        worker.reset();
        slotHost.reset();
    }
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    bool backButtonPressed() override { return false; }

private:
    std::unique_ptr<ScannerWorker> worker;
    std::unique_ptr<SlotHostWorker> slotHost;
};
