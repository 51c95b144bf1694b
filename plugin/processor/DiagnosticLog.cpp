/*
 * Appends time-stamped lines to two text logs in the user's application data folder; the file is
 * opened afresh for each line, so no state is kept between calls, and a failed write is silently
 * dropped.
 */
#include "DiagnosticLog.h"

namespace
{
void appendLine (const juce::File& file, const juce::String& line)
{
    // One append per line so that concurrent writers never interleave inside a line.
    file.appendText (line + "\n", false, false, "\r\n");
}
} // namespace

juce::File DiagnosticLog::getAppDataFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vintaro");
    // If creation fails, the path is still returned, so callers cannot take it as proof that the
    // folder exists.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

void DiagnosticLog::appendChainRestoreLog (const juce::String& message)
{
    const auto time = juce::Time::getCurrentTime().toString (false, true, true, true);
    appendLine (getAppDataFolder().getChildFile ("ChainRestore.log"), "[" + time + "] " + message);
}

void DiagnosticLog::appendEditorTrace (const juce::String& message)
{
    // Built without getAppDataFolder, so nothing is created here: while the folder is absent, the
    // trace line is lost.
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vintaro");
    const auto time = juce::Time::getCurrentTime().toString (true, true, true, true);
    appendLine (folder.getChildFile ("EditorTrace.log"), time + "  " + message);
}
