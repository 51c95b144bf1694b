/*
 * Runs a WAV file through a chain restored from a state file and writes the result to another WAV
 * file. run parses the arguments, refuses an output that is also an input, opens the sound file,
 * restores the state and checks ramps and plug-ins. Only then is the OutputFile made, so a refused
 * command creates no file. renderBlocks moves samples from the reader through the processor to the
 * writer, which must be gone before commit puts the file in place.
 */
#include "RenderCommand.h"

#include "CliNumber.h"
#include "CliPlatform.h"
#include "OutputFile.h"
#include "StateFileReader.h"
#include "Terminal.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <limits>

namespace
{
// Ready for use once readOptions returns: paths resolved, numbers in range, and events sorted by
// time, which renderBlocks relies on for its single forward pass.
struct RenderOptions
{
    juce::File state, input, output;
    int block = 512;
    int bits = 32;
    bool allowMissing = false;
    std::vector<RenderCommand::RampEvent> events;
};

RenderOptions readOptions (CliArguments& args)
{
    // Named options are taken first, so that what remains for takePositional is the two paths,
    // input before output.
    RenderOptions options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto statePath = args.takeOption ("--state");
    const auto block = args.takeWholeNumber ("--block").value_or (options.block);
    const auto bits = args.takeWholeNumber ("--bits").value_or (options.bits);
    options.allowMissing = args.takeFlag ("--allow-missing");
    // Engages are queued before disengages, and the stable sort below keeps that order for equal
    // times. With --disengage 1@2 --engage 1@2 the engage is triggered first and the disengage
    // second, whatever their order on the command line.
    for (const auto& e : args.takeAll ("--engage"))
        options.events.push_back (RenderCommand::parseEvent (e, true));
    for (const auto& e : args.takeAll ("--disengage"))
        options.events.push_back (RenderCommand::parseEvent (e, false));
    options.input = cwd.getChildFile (args.takePositional ("input WAV"));
    options.output = cwd.getChildFile (args.takePositional ("output WAV"));
    args.expectNothingLeft();
    if (! statePath)
        throw CliError ("render needs --state STATE");
    if (block < 16 || block > 65536)
        throw CliError ("--block must lie between 16 and 65536");
    if (bits != 32 && bits != 24)
        throw CliError ("--bits must be 32 (float) or 24");
    options.state = cwd.getChildFile (*statePath);
    options.block = (int) block;
    options.bits = (int) bits;
    std::stable_sort (options.events.begin(), options.events.end(),
                      [] (const RenderCommand::RampEvent& a, const RenderCommand::RampEvent& b) { return a.seconds < b.seconds; });
    return options;
}

/** Rendering over a file the render reads would lose that file for good; refused however the
    path is spelled. */
void refuseOverwritingInputs (const RenderOptions& options)
{
    if (CliPlatform::isSameFile (options.output, options.input))
        throw CliError (options.output.getFullPathName() + ": is the input file; render into another file");
    if (CliPlatform::isSameFile (options.output, options.state))
        throw CliError (options.output.getFullPathName() + ": is the state file; render into another file");
}

juce::String slotName (const VintaroAudioProcessor& processor, int index)
{
    return juce::String (index + 1) + " \"" + processor.getSlotDisplayName (index) + "\"";
}

/** A slot without its plug-in would play its input unchanged: refused unless asked for, and
    then named on stderr. */
void checkMissing (const VintaroAudioProcessor& processor, bool allowMissing)
{
    // Gathered first so that one message names them all, such as slot 2 "A", slot 4 "B".
    juce::StringArray missing;
    for (int i = 0; i < processor.getNumSlots(); ++i)
        if (processor.isSlotMissing (i))
            missing.add (slotName (processor, i));
    if (missing.isEmpty())
        return;
    if (! allowMissing)
        throw CliError ("slot " + missing.joinIntoString (", slot ")
                        + ": plug-in missing here (--allow-missing renders with such slots passing the audio through)");
    for (const auto& slot : missing)
        std::cerr << "vintaro-cli: slot " << slot << " passes the audio through: its plug-in is missing here" << std::endl;
}

/** A ramp request the chain cannot carry out would be dropped without a word; refused. */
void checkEvents (const VintaroAudioProcessor& processor, const std::vector<RenderCommand::RampEvent>& events)
{
    // Needs the restored state, since the slot count and the armed flags come from the processor.
    // The range test comes first because the index is used for the lookups after it.
    for (const auto& e : events)
    {
        const auto option = juce::String (e.engage ? "--engage " : "--disengage ") + e.text;
        if (e.slot >= processor.getNumSlots())
            throw CliError (option + ": the chain has " + juce::String (processor.getNumSlots()) + " slot(s)");
        if (! processor.isSlotFadeEnabled (e.slot))
            throw CliError (option + ": slot " + slotName (processor, e.slot) + " has no ramp (it is not armed)");
    }
}

/** Feeds the file to the chain block by block, as a host would, and writes what comes out;
    stops at the first block that cannot be written (the output's commit reports it). */
void renderBlocks (VintaroAudioProcessor& processor, juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                   const RenderOptions& options)
{
    const int block = options.block;
    const int channels = (int) reader.numChannels;
    const auto& events = options.events;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t nextEvent = 0;
    const auto total = reader.lengthInSamples;
    const bool terminal = Terminal::stdoutIsTerminal();
    int shownPercent = -1;
    for (juce::int64 start = 0; start < total; start += block)
    {
        const int n = (int) juce::jmin ((juce::int64) block, total - start);
        // Ramps start on block boundaries. At 44100 Hz with blocks of 512, an event at 0.02 s lies
        // at sample 882; blocks start at 0, 512 and 1024, so it fires before the one at 1024.
        // Several due events may fire ahead of the same block.
        while (nextEvent < events.size() && events[nextEvent].seconds * reader.sampleRate <= (double) start)
        {
            processor.triggerRamp (events[nextEvent].slot, events[nextEvent].engage);
            ++nextEvent;
        }
        // The last block may be short: 1000 samples in blocks of 512 give 512 and then 488. The
        // final argument keeps the existing allocation when the size shrinks.
        buffer.setSize (2, n, false, false, true);
        reader.read (&buffer, 0, n, start, true, channels > 1);
        if (channels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n); // the chain is stereo; a mono file feeds both sides
        processor.processBlock (buffer, midi);
        // The same MidiBuffer goes into every block, so events left in it must not return as input
        // to the next one.
        midi.clear();
        if (! writer.writeFromAudioSampleBuffer (buffer, 0, n))
            break; // commit reports it
        // Worked out in 64 bits, so 100 times a long file's position does not overflow. With 1000
        // samples the first block of 512 gives 51.
        const int percent = (int) (100 * (start + n) / juce::jmax ((juce::int64) 1, total));
        if (terminal && percent != shownPercent)
        {
            shownPercent = percent;
            Terminal::drawProgressBar ((float) percent / 100.0f, options.output.getFileName());
        }
    }
    if (terminal)
        std::cout << std::endl;
}
} // namespace

juce::String RenderCommand::help()
{
    return "vintaro-cli render --state STATE IN.wav OUT.wav [--block 512] [--bits 32|24]\n"
           "                   [--engage N@SECONDS]... [--disengage N@SECONDS]... [--allow-missing]\n"
           "    runs IN.wav through the saved chain; N is the slot's place in the chain (1 = first), a slot\n"
           "    with its ramp armed; a ramp request takes effect at the first block that starts at or after\n"
           "    its time; a chain with plug-ins missing here is refused unless --allow-missing lets those\n"
           "    slots pass the audio through\n";
}

RenderCommand::RampEvent RenderCommand::parseEvent (const juce::String& text, bool engage)
{
    const auto slot = CliNumber::parseWhole (text.upToFirstOccurrenceOf ("@", false, false));
    const auto time = CliNumber::parseDecimal (text.fromFirstOccurrenceOf ("@", false, false));
    if (! text.contains ("@") || ! slot || ! time || *slot < 1 || *time < 0.0)
        throw CliError ("a ramp time must read N@SECONDS (N from 1): " + text);
    // A number beyond the int range is clamped instead of wrapping round to a slot that exists:
    // 5000000000 becomes index 2147483646, which checkEvents then refuses.
    const auto index = juce::jmin (*slot, (juce::int64) std::numeric_limits<int>::max()) - 1;
    return { (int) index, *time, engage, text };
}

int RenderCommand::run (CliArguments& args)
{
    const auto options = readOptions (args);
    refuseOverwritingInputs (options);

    juce::WavAudioFormat wav;
    const auto& inFile = options.input;
    // createReaderFor takes over the stream and deletes it itself when the file is no WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (inFile.existsAsFile() ? wav.createReaderFor (inFile.createInputStream().release(), true) : nullptr);
    if (reader == nullptr)
        throw CliError (inFile.getFullPathName() + ": not a WAV file that can be read");
    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw CliError (inFile.getFullPathName() + ": only mono and stereo files can be rendered");

    const auto state = StateFileReader::readAsBlock (options.state);
    VintaroAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    checkEvents (processor, options.events);
    checkMissing (processor, options.allowMissing);
    processor.prepareToPlay (reader->sampleRate, options.block);

    OutputFile output (options.output);
    auto stream = output.createStream();
    // createWriterFor takes ownership only on success, so stream keeps the pointer until the null
    // test has passed. The writer is declared after output and so is destroyed before it when
    // something throws. Its channel count is the input's, so a mono file comes out mono.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels,
                                                                          options.bits, {}, 0));
    if (writer == nullptr)
        throw CliError (output.failure ("no WAV writer for this format"));
    stream.release(); // the writer owns it now

    renderBlocks (processor, *reader, *writer, options);
    processor.releaseResources();
    // Must come before commit, which expects the stream to be gone; the writer owns it, so this
    // destroys it too.
    writer.reset(); // writes the header's final sizes
    output.commit();
    std::cout << "rendered " << reader->lengthInSamples << " samples at " << reader->sampleRate << " Hz" << std::endl;
    return 0;
}
