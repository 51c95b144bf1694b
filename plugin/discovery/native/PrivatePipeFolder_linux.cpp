#include "../PrivatePipeFolder.h"

#include <stdlib.h>

namespace
{
/** The user's runtime folder when usable, else /tmp. The worker's command line splits at
    spaces, so a base with a space in it is not used. */
juce::String baseFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtime.isNotEmpty() && ! runtime.containsChar (' ') && juce::File::isAbsolutePath (runtime)
        && juce::File (runtime).isDirectory())
        return runtime;
    return "/tmp";
}
} // namespace

PrivatePipeFolder::PrivatePipeFolder()
{
    // mkdtemp makes the folder with mode 0700 under a name nobody could have prepared.
    auto pattern = baseFolder() + "/vintaro-scan-XXXXXX";
    juce::HeapBlock<char> path (pattern.getNumBytesAsUTF8() + 1, true);
    pattern.copyToUTF8 (path, pattern.getNumBytesAsUTF8() + 1);
    if (mkdtemp (path) != nullptr)
        folder = juce::File (juce::String (juce::CharPointer_UTF8 (path)));
}

PrivatePipeFolder::~PrivatePipeFolder()
{
    if (isValid())
        folder.deleteRecursively();
}

bool PrivatePipeFolder::isValid() const
{
    return folder != juce::File();
}

juce::String PrivatePipeFolder::makePipeName()
{
    return folder.getChildFile ("p" + juce::String::toHexString (juce::Random().nextInt64())).getFullPathName();
}
