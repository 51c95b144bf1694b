/*
 * Picks one typeface and makes it the default sans-serif: the first installed family in preference
 * order, otherwise a face loaded from a font file. chosen() keeps the result of choose(), so the
 * reported name and the installed face agree, and a failed search is not repeated.
 */
#include "CjkTypeface.h"

#include "CjkFontSource.h"

namespace
{
constexpr juce::int64 maxFontFileBytes = 64 * 1024 * 1024;

struct Choice
{
    juce::String name;
    juce::Typeface::Ptr face; // set when the face was loaded from a file
};

Choice choose()
{
    const auto installed = juce::Font::findAllTypefaceNames();
    for (const auto& family : CjkTypeface::preferredFamilies())
        if (installed.contains (family))
            return { family, nullptr };

    const auto file = CjkFontSource::findFontFile();
    // The whole file is read into memory, so its size is checked first.
    if (! file.existsAsFile() || file.getSize() > maxFontFileBytes)
        return {};
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return {};
    auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (face == nullptr || face->getName().isEmpty())
        return {};
    // Keeping the face in the static choice holds a reference to it for later calls.
    return { face->getName(), face };
}

const Choice& chosen()
{
    static const Choice choice = choose();
    return choice;
}
} // namespace

juce::StringArray CjkTypeface::preferredFamilies()
{
    return { "Microsoft YaHei UI", "Microsoft YaHei", "DengXian", "Noto Sans CJK SC", "Noto Sans SC",
             "Source Han Sans SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "SimHei", "SimSun" };
}

juce::String CjkTypeface::chosenName() { return chosen().name; }

void CjkTypeface::installAsDefault()
{
    const auto& choice = chosen();
    if (choice.name.isEmpty())
        return;

    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    if (choice.face != nullptr)
        lookAndFeel.setDefaultSansSerifTypeface (choice.face);
    else
        lookAndFeel.setDefaultSansSerifTypefaceName (choice.name);
    // Typefaces cached before the switch could otherwise still be used for drawing.
    juce::Typeface::clearTypefaceCache();
}
