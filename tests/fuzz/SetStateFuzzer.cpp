// Fuzzes the restore of a session state (libFuzzer; built by scripts/fuzz.sh with ASan and
// UBSan); how an input becomes a state block is SetStateInput's.
#include "SetStateInput.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("vintaro-fuzz-home-" + juce::String (juce::Time::currentTimeMillis()));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("VINTARO_SESSION_SCOPE", "fuzz", 1);
    // The recorder's device queries must not start a sound server for the user.
    home.getChildFile (".config/pulse/client.conf").create();
    home.getChildFile (".config/pulse/client.conf").replaceWithText ("autospawn = no\n");
    // Never destroyed: the framework's own statics may already be gone when exit handlers run.
    new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    VintaroAudioProcessor processor;
    // Paths in the input must not start real scans: there is no worker.
    processor.setScannerWorkerFile (juce::File ("/nonexistent/VintaroScanner"));

    // Into a playing instance, twice, then its own save once more: each restore after the
    // first replaces a chain (and crossfades out of it) while blocks run between them.
    processor.prepareToPlay (44100.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    const auto runBlock = [&] {
        buffer.clear();
        processor.processBlock (buffer, midi);
    };
    const auto block = setStateBlockFor (data, size);
    for (int round = 0; round < 2; ++round)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        runBlock();
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    runBlock();
    return 0;
}
