#include "DiagnosticLog.h"

#include "AppDataFolder.h"
#include "RollingLogFile.h"

namespace
{
void appendLine (const juce::File& file, const juce::String& line)
{
    // Plain UTF-8 with CR LF line ends, written as one append so that concurrent writers
    // never mix inside a line.
    juce::MemoryOutputStream bytes;
    bytes.writeText (line + "\n", false, false, "\r\n");
    RollingLogFile::append (file, bytes.getData(), bytes.getDataSize());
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
