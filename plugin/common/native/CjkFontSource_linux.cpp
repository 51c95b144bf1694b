/*
 * Finds a font file that shows both Latin and Simplified Chinese: fontconfig sorts its fonts by
 * closeness to a Chinese sans-serif, and the first one that has both test characters and is the
 * first face of its file wins.
 */
#include "plugin/common/CjkFontSource.h"

#include <fontconfig/fontconfig.h>

namespace
{
bool coversLatinAndChinese (FcPattern* font)
{
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet (font, FC_CHARSET, 0, &chars) != FcResultMatch)
        return false;
    // "A" and the first character of "链上没有插件", which only Simplified Chinese fonts carry.
    return FcCharSetHasChar (chars, 0x41) && FcCharSetHasChar (chars, 0x94FE);
}

juce::File firstFaceFile (FcPattern* font)
{
    int index = 0;
    FcChar8* path = nullptr;
    if (FcPatternGetString (font, FC_FILE, 0, &path) != FcResultMatch || path == nullptr)
        return {};
    // The framework loads the first face of a collection only.
    if (FcPatternGetInteger (font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
        return {};
    // The path belongs to the pattern; the File holds its own copy, which outlives the font set.
    return juce::File (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (path)));
}
} // namespace

juce::File CjkFontSource::findFontFile()
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return {};

    juce::File found;
    FcPattern* wanted = FcNameParse (reinterpret_cast<const FcChar8*> ("sans-serif:lang=zh-cn"));
    FcConfigSubstitute (config, wanted, FcMatchPattern);
    FcDefaultSubstitute (wanted);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no characters beyond earlier ones; trimming could drop a usable
    // file.
    if (FcFontSet* fonts = FcFontSort (config, wanted, FcFalse, nullptr, &result))
    {
        // A covering font that is a later face yields an empty File, so the search goes on.
        for (int i = 0; i < fonts->nfont && found == juce::File(); ++i)
            if (coversLatinAndChinese (fonts->fonts[i]))
                found = firstFaceFile (fonts->fonts[i]);
        FcFontSetDestroy (fonts);
    }
    FcPatternDestroy (wanted);
    FcConfigDestroy (config);
    return found;
}
