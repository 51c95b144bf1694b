#include "plugin/common/CjkFontSource.h"

// Windows installs its Chinese UI fonts as named families the framework lists.
juce::File CjkFontSource::findFontFile() { return {}; }
