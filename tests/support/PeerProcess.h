#pragma once

#include <juce_core/juce_core.h>

/** A helper program the tests start as another host process would run: its output is read a
    line at a time. Killed when the test lets go of it. */
class PeerProcess
{
public:
    /** streams: what of its output to read (juce::ChildProcess's flags). */
    explicit PeerProcess (const juce::StringArray& command, int streams = juce::ChildProcess::wantStdOut);
    ~PeerProcess();

    bool isStarted() const noexcept { return started; }
    /** The next line it prints, without the line end; empty once it has ended. */
    juce::String readLine();
    /** Everything it prints from here until it ends. */
    juce::String readToEnd();
    bool finish (int timeoutMs = 20000) { return process.waitForProcessToFinish (timeoutMs); }
    /** Once it has finished. */
    juce::uint32 exitCode() { return process.getExitCode(); }
    /** Ends it at once, as a crash would. */
    bool kill() { return process.kill(); }

private:
    juce::ChildProcess process;
    /** One byte; false once the output has ended. The framework's reader on Windows can see
        the pipe empty, then the program ended, while its last bytes are on their way: an end
        is believed when a second look finds nothing either. */
    bool readByte (char& c);
    bool started = false;
};
