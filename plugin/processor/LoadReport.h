#pragma once

#include <juce_core/juce_core.h>

/** What loading and restoring tell the user: the last load error, a one-shot notice (a
    mono-only plug-in in stereo mode), and the plug-ins a restore could not bring back, and
    whether that restore was a chain preset's load (the notice then speaks of the preset).
    Message thread: written by loading and restoring, read and cleared by the editor. */
struct LoadReport
{
    juce::String lastLoadError;
    juce::String pendingNotice;
    juce::StringArray missingReport;
    bool missingFromPreset = false;

    void addMissing (const juce::String& entry) { missingReport.addIfNotAlreadyThere (entry); }
};
