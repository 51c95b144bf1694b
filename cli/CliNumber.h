#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Numbers typed on the command line, read strictly: the whole word is the number or it is
    refused, since the framework's readers take "512x" as 512, "1.2.3" as 1.2 and "" as 0.
    Any thread. */
class CliNumber
{
public:
    /** Decimal digits only; a value beyond the 64-bit range reads as the largest, which any
        caller's range refuses. */
    static std::optional<juce::int64> parseWhole (const juce::String& text);
    /** An optional sign, digits with at most one point, and an optional exponent ("2.5",
        "-1e3"). An exponent too long to read gives infinity or zero, as StrictXml reads it. */
    static std::optional<double> parseDecimal (const juce::String& text);
};
