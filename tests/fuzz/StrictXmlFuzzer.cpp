// Fuzzes the strict parser on raw outside bytes (libFuzzer; built by scripts/fuzz.sh with ASan
// and UBSan). Whatever it accepts, written out again by the framework, must read back as the
// same elements: the product reads its own files through it.
#include "plugin/common/StrictXml.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
/** Same tags, attributes and element children; text is left out, since the framework joins
    neighbouring text pieces (a CDATA section and the text around it) when it writes them. */
bool sameElements (const juce::XmlElement& a, const juce::XmlElement& b)
{
    if (a.getTagName() != b.getTagName() || a.getNumAttributes() != b.getNumAttributes())
        return false;
    for (int i = 0; i < a.getNumAttributes(); ++i)
        if (a.getAttributeName (i) != b.getAttributeName (i) || a.getAttributeValue (i) != b.getAttributeValue (i))
            return false;

    auto* x = a.getFirstChildElement();
    auto* y = b.getFirstChildElement();
    for (;; x = x->getNextElement(), y = y->getNextElement())
    {
        while (x != nullptr && x->isTextElement())
            x = x->getNextElement();
        while (y != nullptr && y->isTextElement())
            y = y->getNextElement();
        if (x == nullptr || y == nullptr)
            return x == y;
        if (! sameElements (*x, *y))
            return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto xml = StrictXml::parse (data, size, StrictXml::defaultMaxBytes);
    if (xml == nullptr)
        return 0;

    const auto again = StrictXml::parse (xml->toString(), std::numeric_limits<size_t>::max());
    if (again == nullptr || ! sameElements (*xml, *again))
        abort();
    return 0;
}
