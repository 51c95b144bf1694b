#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>

/** A failure the user caused or must know of: one line on stderr and this exit code. */
struct CliError : std::runtime_error
{
    CliError (const juce::String& message, int exitCodeToUse = 2)
        : std::runtime_error (message.toStdString()), exitCode (exitCodeToUse) {}
    int exitCode;
};

/** The words of a command line, taken away as the command reads them: options may stand
    anywhere after the program name. */
class CliArguments
{
public:
    explicit CliArguments (juce::StringArray words) : args (std::move (words)) {}

    bool takeFlag (const juce::String& name);
    /** "--name VALUE" or "--name=VALUE"; a missing value is an error. */
    std::optional<juce::String> takeOption (const juce::String& name);
    juce::StringArray takeAll (const juce::String& name);
    /** "--name A B ...": the words after the option up to the next one that starts with "--"
        ("--name=A B" the same); the option may come more than once. None is an error. */
    juce::StringArray takeList (const juce::String& name);
    /** takeOption read as a whole number (CliNumber::parseWhole); anything else is an error. */
    std::optional<juce::int64> takeWholeNumber (const juce::String& name);
    /** takeOption read as a decimal number (CliNumber::parseDecimal); anything else is an error. */
    std::optional<double> takeNumber (const juce::String& name);
    /** The next word that is not an option, or an error naming what was expected. */
    juce::String takePositional (const juce::String& what);
    std::optional<juce::String> takeOptionalPositional();
    /** An error for anything left over. */
    void expectNothingLeft() const;

private:
    juce::StringArray args;
};
