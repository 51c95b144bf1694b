#pragma once

#include "ScannerWorker.h"

/** The scanner program: no window; serves one plug-in's scan requests until the connection
    ends, then quits. */
class ScannerWorkerApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VintaroScanner"; }
    const juce::String getApplicationVersion() override { return "2.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override { worker.reset(); }
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    bool backButtonPressed() override { return false; }

private:
    std::unique_ptr<ScannerWorker> worker;
};
