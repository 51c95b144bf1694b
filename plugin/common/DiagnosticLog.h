#pragma once

#include <juce_core/juce_core.h>

/** The append-only diagnostic logs in the application-data folder, each rolled over to
    "<name>.old.log" at 1 MiB (see RollingLogFile). Any thread; a line that cannot be written
    is lost without notice. */
class DiagnosticLog
{
public:
    /** "[time of day] message" to ChainRestore.log, creating the folder when needed. */
    static void appendChainRestoreLog (const juce::String& message);

    /** "date and time  message" to EditorTrace.log. */
    static void appendEditorTrace (const juce::String& message);
};
