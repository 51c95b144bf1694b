/*
 * Builds the suffix by filtering first and cutting second: "a-b/1" gives "_ab1", while "--" gives
 * no suffix.
 */
#include "SessionScope.h"

juce::String SessionScope::nameSuffix()
{
    const auto scope = juce::SystemStats::getEnvironmentVariable ("VINTARO_SESSION_SCOPE", {})
                           .retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                           .substring (0, 32);
    return scope.isEmpty() ? juce::String() : "_" + scope;
}
