/*
 * Checks the spelling of a typed number to its last character before giving a value, which whole
 * numbers build digit by digit and decimals get from StrictXml.
 */
#include "CliNumber.h"

#include "plugin/common/StrictXml.h"

#include <limits>

namespace
{
int skipDigits (juce::CharPointer_UTF8& p)
{
    int count = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++count;
    return count;
}
} // namespace

std::optional<juce::int64> CliNumber::parseWhole (const juce::String& text)
{
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = (int) (*p - '0');
        // Tested before multiplying, so value cannot overflow: for a last digit of 8 the limit is
        // 922337203685477579, and 922337203685477580 before it already gives largest.
        if (value > (largest - digit) / 10)
            return largest;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<double> CliNumber::parseDecimal (const juce::String& text)
{
    auto p = text.toUTF8();
    if (*p == '-' || *p == '+')
        ++p;
    int mantissaDigits = skipDigits (p);
    if (*p == '.')
    {
        ++p;
        mantissaDigits += skipDigits (p);
    }
    // Digits may be absent on one side of the point, not on both: "5." and ".5" pass, "." does
    // not.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (skipDigits (p) == 0)
            return std::nullopt;
    }
    if (! p.isEmpty())
        return std::nullopt;
    return StrictXml::parseDouble (text);
}
