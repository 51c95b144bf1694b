#include "RenderCommand.h"

#include "CliNumber.h"
#include "StateFileReader.h"
#include "Terminal.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <limits>

juce::String RenderCommand::help()
{
    return "vintaro-cli render --state STATE IN.wav OUT.wav [--block 512] [--bits 32|24]\n"
           "                   [--engage N@SECONDS]... [--disengage N@SECONDS]...\n"
           "    runs IN.wav through the saved chain; N is the slot's place in the chain (1 = first);\n"
           "    a ramp request takes effect at the first block that starts at or after its time\n";
}

RenderCommand::RampEvent RenderCommand::parseEvent (const juce::String& text, bool engage)
{
    const auto slot = CliNumber::parseWhole (text.upToFirstOccurrenceOf ("@", false, false));
    const auto time = CliNumber::parseDecimal (text.fromFirstOccurrenceOf ("@", false, false));
    if (! text.contains ("@") || ! slot || ! time || *slot < 1 || *time < 0.0)
        throw CliError ("a ramp time must read N@SECONDS (N from 1): " + text);
    const auto index = juce::jmin (*slot, (juce::int64) std::numeric_limits<int>::max()) - 1;
    return { (int) index, *time, engage };
}

int RenderCommand::run (CliArguments& args)
{
    const auto statePath = args.takeOption ("--state");
    const auto block64 = args.takeWholeNumber ("--block").value_or (512);
    const auto bits = args.takeWholeNumber ("--bits").value_or (32);
    std::vector<RampEvent> events;
    for (const auto& e : args.takeAll ("--engage"))
        events.push_back (parseEvent (e, true));
    for (const auto& e : args.takeAll ("--disengage"))
        events.push_back (parseEvent (e, false));
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto inFile = cwd.getChildFile (args.takePositional ("input WAV"));
    const auto outFile = cwd.getChildFile (args.takePositional ("output WAV"));
    args.expectNothingLeft();
    if (! statePath)
        throw CliError ("render needs --state STATE");
    if (block64 < 16 || block64 > 65536)
        throw CliError ("--block must lie between 16 and 65536");
    const int block = (int) block64;
    if (bits != 32 && bits != 24)
        throw CliError ("--bits must be 32 (float) or 24");
    std::stable_sort (events.begin(), events.end(), [] (const RampEvent& a, const RampEvent& b) { return a.seconds < b.seconds; });

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (inFile.existsAsFile() ? wav.createReaderFor (inFile.createInputStream().release(), true) : nullptr);
    if (reader == nullptr)
        throw CliError (inFile.getFullPathName() + ": not a WAV file that can be read");
    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw CliError (inFile.getFullPathName() + ": only mono and stereo files can be rendered");

    const auto state = StateFileReader::readAsBlock (cwd.getChildFile (*statePath));
    VintaroAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.prepareToPlay (reader->sampleRate, block);

    outFile.deleteFile();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (outFile.createOutputStream().release(), reader->sampleRate,
                                                                          (unsigned int) channels, (int) bits, {}, 0));
    if (writer == nullptr)
        throw CliError (outFile.getFullPathName() + ": cannot be written");

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;
    const auto total = reader->lengthInSamples;
    const bool terminal = Terminal::stdoutIsTerminal();
    int shownPercent = -1;
    for (juce::int64 start = 0; start < total; start += block)
    {
        const int n = (int) juce::jmin ((juce::int64) block, total - start);
        while (nextEvent < events.size() && events[nextEvent].seconds * reader->sampleRate <= (double) start)
        {
            processor.triggerRamp (events[nextEvent].slot, events[nextEvent].engage);
            ++nextEvent;
        }
        buffer.setSize (2, n, false, false, true);
        reader->read (&buffer, 0, n, start, true, channels > 1);
        if (channels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n); // the chain is stereo; a mono file feeds both sides
        processor.processBlock (buffer, midi);
        midi.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        const int percent = (int) (100 * (start + n) / juce::jmax ((juce::int64) 1, total));
        if (terminal && percent != shownPercent)
        {
            shownPercent = percent;
            Terminal::drawProgressBar ((float) percent / 100.0f, outFile.getFileName());
        }
    }
    if (terminal)
        std::cout << std::endl;
    processor.releaseResources();
    std::cout << "rendered " << total << " samples at " << reader->sampleRate << " Hz" << std::endl;
    return 0;
}
