/*
 * Reads a command line by removing words from one list, so whatever a command has not asked for is
 * still there at the end. The order of calls matters: options go first, because a positional is
 * just the first word without a leading "--" and could otherwise be an option's value, and
 * expectNothingLeft goes last. The number readers build on takeOption, and malformed input ends in
 * a CliError.
 */
#include "CliArguments.h"

#include "CliNumber.h"

// Removes one occurrence only: a flag given twice leaves its second copy for expectNothingLeft to
// report.
bool CliArguments::takeFlag (const juce::String& name)
{
    const int index = args.indexOf (name);
    if (index < 0)
        return false;
    args.remove (index);
    return true;
}

std::optional<juce::String> CliArguments::takeOption (const juce::String& name)
{
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i].startsWith (name + "="))
        {
            // "--name=" gives an empty string, which callers can tell from nullopt, the option not
            // being there.
            const auto value = args[i].fromFirstOccurrenceOf ("=", false, false);
            args.remove (i);
            return value;
        }
        if (args[i] == name)
        {
            if (i + 1 >= args.size())
                throw CliError (name + " needs a value");
            const auto value = args[i + 1];
            args.removeRange (i, 2);
            return value;
        }
    }
    return std::nullopt;
}

juce::StringArray CliArguments::takeAll (const juce::String& name)
{
    juce::StringArray values;
    // The loop tests whether there is a value, not what it holds, so an empty one from "--name="
    // is added and does not end it.
    while (auto value = takeOption (name))
        values.add (*value);
    return values;
}

juce::StringArray CliArguments::takeList (const juce::String& name)
{
    juce::StringArray values;
    for (int i = 0; i < args.size();)
    {
        const bool joined = args[i].startsWith (name + "=");
        if (! joined && args[i] != name)
        {
            ++i;
            continue;
        }
        const int before = values.size();
        if (const auto value = args[i].fromFirstOccurrenceOf ("=", false, false); joined && value.isNotEmpty())
            values.add (value);
        int end = i + 1;
        for (; end < args.size() && ! args[end].startsWith ("--"); ++end)
            values.add (args[end]);
        if (values.size() == before)
            throw CliError (name + " needs a value");
        // i stays where it is, since the following words move down to it: in "--in=A B --out C"
        // two words go and i then points at "--out".
        args.removeRange (i, end - i);
    }
    return values;
}

std::optional<juce::int64> CliArguments::takeWholeNumber (const juce::String& name)
{
    const auto text = takeOption (name);
    if (! text)
        return std::nullopt;
    if (const auto value = CliNumber::parseWhole (*text))
        return value;
    throw CliError (name + " needs a whole number, not \"" + *text + "\"");
}

std::optional<double> CliArguments::takeNumber (const juce::String& name)
{
    const auto text = takeOption (name);
    if (! text)
        return std::nullopt;
    if (const auto value = CliNumber::parseDecimal (*text))
        return value;
    throw CliError (name + " needs a number, not \"" + *text + "\"");
}

std::optional<juce::String> CliArguments::takeOptionalPositional()
{
    // Only "--" marks an option here, so a word such as "-1" counts as positional.
    for (int i = 0; i < args.size(); ++i)
        if (! args[i].startsWith ("--"))
        {
            const auto value = args[i];
            args.remove (i);
            return value;
        }
    return std::nullopt;
}

juce::String CliArguments::takePositional (const juce::String& what)
{
    if (auto value = takeOptionalPositional())
        return *value;
    throw CliError ("missing " + what);
}

void CliArguments::expectNothingLeft() const
{
    if (! args.isEmpty())
        throw CliError ("unexpected argument: " + args[0]);
}
