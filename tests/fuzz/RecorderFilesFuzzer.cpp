// Fuzzes what the recorder and its window read from disk: the recorder's settings file (which
// must read back unchanged once written), the repair of a recording whose writing stopped
// halfway, and the ramp buttons' names (which must read back unchanged once written): libFuzzer
// with ASan and UBSan.
#include "plugin/common/AppDataFolder.h"
#include "plugin/floating/RampSlotNames.h"
#include "plugin/recorder/RecorderSettings.h"
#include "plugin/recorder/RecordingFile.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
juce::File scratch (const char* name)
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("vintaro-fuzz-recorder-" + juce::String ((int) getpid()));
    folder.createDirectory();
    return folder.getChildFile (name);
}

bool same (const RecorderSettings& a, const RecorderSettings& b)
{
    return a.micDevice == b.micDevice && a.loopbackDevice == b.loopbackDevice && a.micGain == b.micGain
           && a.playerGain == b.playerGain && a.recordingDirectory == b.recordingDirectory
           && a.sourcesConfigured == b.sourcesConfigured && a.seedVersion == b.seedVersion;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto input = scratch ("input");
    input.replaceWithData (data, size);
    if (const auto settings = RecorderSettings::read (input))
    {
        const auto written = scratch ("written.xml");
        if (! settings->write (written))
            std::abort();
        const auto back = RecorderSettings::read (written);
        if (! back.has_value() || ! same (*settings, *back))
            std::abort();
    }

    // The names file is read from the application-data folder.
    static const bool moved = [] { AppDataFolder::useInstead (scratch ("appdata")); return true; }();
    juce::ignoreUnused (moved);
    AppDataFolder::get();
    RampSlotNames::getFile().replaceWithData (data, size);
    RampSlotNames names;
    names.load();
    names.save();
    RampSlotNames back;
    back.load();
    for (const auto& key : names.keys())
        if (names.get (key).isNotEmpty() && juce::XmlElement::isValidXmlName ("ramp_" + key.replaceCharacter (':', '_'))
            && back.get (key) != names.get (key))
            std::abort();

    const auto sizeBefore = input.getSize();
    if (RecordingFile::repairLengths (input))
    {
        if (input.getSize() > sizeBefore)
            std::abort(); // a repair only ever cuts
        // A repaired file is complete: repairing it again changes nothing.
        juce::MemoryBlock repaired, again;
        input.loadFileAsData (repaired);
        if (! RecordingFile::repairLengths (input))
            std::abort();
        input.loadFileAsData (again);
        if (again != repaired)
            std::abort();
    }
    return 0;
}
