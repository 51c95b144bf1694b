#include "../DefaultScanFolders.h"

juce::StringArray DefaultScanFolders::get()
{
    // Where VST 2 installers put their plug-ins; the VST3 folder is every scan's anyway.
    return { "C:\\Program Files\\Vstplugins", "C:\\Program Files\\Steinberg\\Vstplugins",
             "C:\\Program Files\\Common Files\\VST2" };
}
