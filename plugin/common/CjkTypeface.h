#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Makes the framework draw Chinese texts as glyphs. The framework version used here has no
    glyph fallback: every text is drawn with one typeface, so the default sans-serif face of the
    whole module is replaced by one that has both Latin and Chinese glyphs. Windows has such a
    font by name; on Linux the framework lists only single-face font files, so the font that the
    system's font configuration picks for Chinese is loaded from its file.

    Message thread; the first call decides for the life of the module. */
class CjkTypeface
{
public:
    /** Installs the face on the default look and feel (which every font lookup goes through). */
    static void installAsDefault();
    /** The face chosen, or an empty string when none was found (texts stay Latin-only). */
    static juce::String chosenName();
    /** Families tried by name, most preferred first. */
    static juce::StringArray preferredFamilies();
};
