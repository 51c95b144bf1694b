#include "../DefaultScanFolders.h"

juce::StringArray DefaultScanFolders::get()
{
    // The user's own folders and the system's two, VST3 first, then VST 2; written out in
    // full, as every line of the scan folders is.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return { home.getChildFile (".vst3").getFullPathName(), "/usr/lib/vst3", "/usr/local/lib/vst3",
             home.getChildFile (".vst").getFullPathName(),  "/usr/lib/vst",  "/usr/local/lib/vst" };
}
