#include "DiagnosticLog.h"

#include "AppDataFolder.h"

namespace
{
void appendLine (const juce::File& file, const juce::String& line)
{
    // One append per line so that concurrent writers never interleave inside a line.
    file.appendText (line + "\n", false, false, "\r\n");
}
} // namespace

void DiagnosticLog::appendChainRestoreLog (const juce::String& message)
{
    const auto time = juce::Time::getCurrentTime().toString (false, true, true, true);
    appendLine (AppDataFolder::get().getChildFile ("ChainRestore.log"), "[" + time + "] " + message);
}

void DiagnosticLog::appendEditorTrace (const juce::String& message)
{
    // The processor's constructor has created the folder.
    const auto time = juce::Time::getCurrentTime().toString (true, true, true, true);
    appendLine (AppDataFolder::location().getChildFile ("EditorTrace.log"), time + "  " + message);
}
