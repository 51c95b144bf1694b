/*
 * Wraps a child process and reads its output byte by byte, so that reading one line leaves the
 * following output untouched.
 */
#include "PeerProcess.h"

PeerProcess::PeerProcess (const juce::StringArray& command, int streams)
{
    started = process.start (command, streams);
}

PeerProcess::~PeerProcess()
{
    if (started && process.isRunning())
        process.kill();
}

juce::String PeerProcess::readLine()
{
    juce::String line;
    char c = 0;
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;
    return line.trim();
}
