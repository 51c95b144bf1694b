#pragma once

#include <juce_core/juce_core.h>

/** Keeps a test run's processes apart from the user's real session: the session-wide names
    (shared memory, the recorder lock) get "_" + VINTARO_SESSION_SCOPE appended when it is set
    (letters and digits, at most 32). */
class SessionScope
{
public:
    static juce::String nameSuffix();
};
