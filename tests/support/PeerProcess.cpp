/*
 * Runs a command as a child process and gathers its output through readByte, which both readers
 * loop on until a newline or the end.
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

bool PeerProcess::readByte (char& c)
{
    return process.readProcessOutput (&c, 1) == 1 || process.readProcessOutput (&c, 1) == 1;
}

juce::String PeerProcess::readLine()
{
    juce::String line;
    char c = 0;
    // A last line without a newline is still returned.
    while (readByte (c) && c != '\n')
        line += c;
    return line.trim();
}

juce::String PeerProcess::readToEnd()
{
    juce::MemoryOutputStream output;
    char c = 0;
    while (readByte (c))
        output.writeByte (c);
    return output.toUTF8();
}
