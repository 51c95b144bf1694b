#pragma once

#include <juce_core/juce_core.h>

/** Where the platform keeps a font with Chinese glyphs that cannot be found by family name. */
class CjkFontSource
{
public:
    /** A font file whose first face covers Latin and Simplified Chinese, or a
        non-existent file when the platform has none (or needs none). */
    static juce::File findFontFile();
};
