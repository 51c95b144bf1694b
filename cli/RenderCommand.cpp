#include "RenderCommand.h"

#include "CliNumber.h"
#include "CliPlatform.h"
#include "Interruption.h"
#include "OutputFile.h"
#include "RenderTimeline.h"
#include "StateFileReader.h"
#include "Terminal.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <limits>

namespace
{
/** A chain's reported tail is kept up to this long: a plug-in may report an endless one. */
constexpr double defaultTailCapSeconds = 5.0;
/** The longest tail asked for that is taken (an hour of silence is a mistake, not a tail). */
constexpr double maxTailSeconds = 600.0;
/** The chain is stereo, and so is every file it renders (see help()). */
constexpr int renderedChannels = 2;

struct RenderOptions
{
    juce::File state, input, output;
    int block = 512;
    int bits = 32;
    std::optional<double> tailSeconds;
    bool allowMissing = false;
    std::vector<RenderCommand::RampEvent> events;
};

RenderOptions readOptions (CliArguments& args)
{
    RenderOptions options;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto statePath = args.takeOption ("--state");
    const auto block = args.takeWholeNumber ("--block").value_or (options.block);
    const auto bits = args.takeWholeNumber ("--bits").value_or (options.bits);
    options.tailSeconds = args.takeNumber ("--tail");
    options.allowMissing = args.takeFlag ("--allow-missing");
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
    if (options.tailSeconds && ! (*options.tailSeconds >= 0.0 && *options.tailSeconds <= maxTailSeconds))
        throw CliError ("--tail must lie between 0 and " + juce::String (maxTailSeconds) + " seconds");
    options.state = cwd.getChildFile (*statePath);
    options.block = (int) block;
    options.bits = (int) bits;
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

/** A ramp request the chain cannot carry out, or one at a time the input does not reach,
    would be dropped without a word; refused. */
void checkEvents (const VintaroAudioProcessor& processor, const std::vector<RenderCommand::RampEvent>& events,
                  const juce::AudioFormatReader& input)
{
    for (const auto& e : events)
    {
        const auto option = juce::String (e.engage ? "--engage " : "--disengage ") + e.text;
        if (e.slot >= processor.getNumSlots())
            throw CliError (option + ": the chain has " + juce::String (processor.getNumSlots()) + " slot(s)");
        if (! processor.isSlotFadeEnabled (e.slot))
            throw CliError (option + ": slot " + slotName (processor, e.slot) + " has no ramp (it is not armed)");
        if (! (e.seconds * input.sampleRate < (double) input.lengthInSamples))
            throw CliError (option + ": the input ends at " + juce::String ((double) input.lengthInSamples / input.sampleRate, 3)
                            + " s");
    }
}

/** How late the chain's output shows what the slot does now: the latency of the slots up to
    and including it, as the chain's reported latency counts them. */
int latencyThrough (const VintaroAudioProcessor& processor, int slot)
{
    int samples = 0;
    for (int i = 0; i <= slot && i < processor.getNumSlots(); ++i)
        if (processor.isSlotEnabled (i))
            samples += processor.getSlotLatencySamples (i);
    return samples;
}

RenderTimeline makeTimeline (const VintaroAudioProcessor& processor, const juce::AudioFormatReader& input,
                             const RenderOptions& options)
{
    const auto rate = input.sampleRate;
    const auto reportedTail = processor.getTailLengthSeconds();
    const auto tailSeconds = options.tailSeconds.value_or (reportedTail > 0.0 ? juce::jmin (reportedTail, defaultTailCapSeconds) : 0.0);
    std::vector<RenderTimeline::Request> requests;
    for (const auto& e : options.events)
        requests.push_back ({ (juce::int64) std::llround (e.seconds * rate) + latencyThrough (processor, e.slot), e.slot, e.engage });
    return { input.lengthInSamples, juce::jmax (0, processor.getLatencySamples()), (juce::int64) std::llround (tailSeconds * rate),
             std::move (requests) };
}

/** Feeds the file and then silence to the chain block by block, as a host would, and writes
    what comes out where it belongs; stops at the first block that cannot be written (the
    output's commit reports it) or at Ctrl+C. */
void renderBlocks (VintaroAudioProcessor& processor, juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer,
                   RenderTimeline& timeline, const RenderOptions& options)
{
    const int channels = (int) reader.numChannels;
    juce::AudioBuffer<float> buffer (renderedChannels, options.block);
    juce::MidiBuffer midi;
    const auto total = timeline.getChainLength();
    const bool terminal = Terminal::stdoutIsTerminal();
    int shownPercent = -1;
    for (juce::int64 start = 0; start < total && ! Interruption::requested();)
    {
        for (const auto& request : timeline.takeDue (start))
            processor.triggerRamp (request.slot, request.engage);
        const int n = timeline.blockAt (start, options.block);
        buffer.setSize (renderedChannels, n, false, false, true);
        // Past the file's end the reader gives silence.
        reader.read (&buffer, 0, n, start, true, channels > 1);
        if (channels == 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n); // the chain is stereo; a mono file feeds both sides
        processor.processBlock (buffer, midi);
        midi.clear();
        const auto kept = timeline.keptPart (start, n);
        if (kept.length > 0)
        {
            const float* const sides[] { buffer.getReadPointer (0, kept.offset), buffer.getReadPointer (1, kept.offset) };
            if (! writer.writeFromFloatArrays (sides, renderedChannels, kept.length))
                break; // commit reports it
        }
        start += n;
        const int percent = (int) (100 * start / juce::jmax ((juce::int64) 1, total));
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
    return "vintaro-cli render --state STATE IN.wav OUT.wav [--block 512] [--bits 32|24] [--tail SECONDS]\n"
           "                   [--engage N@SECONDS]... [--disengage N@SECONDS]... [--allow-missing]\n"
           "    runs IN.wav through the saved chain into a stereo OUT.wav (a mono file feeds both sides,\n"
           "    and what the chain makes of it is kept whole); OUT.wav lines up with IN.wav, the chain's\n"
           "    latency taken out, and goes on for the tail: --tail SECONDS, else what the chain reports\n"
           "    (at most 5 s); --tail 0 gives exactly the input's length. N is the slot's place in the\n"
           "    chain (1 = first), a slot with its ramp armed; a ramp request lands at its time in OUT.wav,\n"
           "    to the sample, and must lie within IN.wav; a chain with plug-ins missing here is refused\n"
           "    unless --allow-missing lets those slots pass the audio through. Ctrl+C stops the render\n"
           "    and leaves OUT.wav as it was\n";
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
    std::unique_ptr<juce::AudioFormatReader> reader (inFile.existsAsFile() ? wav.createReaderFor (inFile.createInputStream().release(), true) : nullptr);
    if (reader == nullptr)
        throw CliError (inFile.getFullPathName() + ": not a WAV file that can be read");
    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        throw CliError (inFile.getFullPathName() + ": only mono and stereo files can be rendered");

    const auto state = StateFileReader::readAsBlock (options.state);
    // Apart from the session: nothing of the render reaches the instances the user plays through.
    VintaroAudioProcessor processor { VintaroAudioProcessor::Session::apart };
    processor.setNonRealtime (true);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    checkEvents (processor, options.events, *reader);
    checkMissing (processor, options.allowMissing);
    processor.prepareToPlay (reader->sampleRate, options.block);
    auto timeline = makeTimeline (processor, *reader, options);

    OutputFile output (options.output);
    auto stream = output.createStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) renderedChannels,
                                                                          options.bits, {}, 0));
    if (writer == nullptr)
        throw CliError (output.failure ("no WAV writer for this format"));
    stream.release(); // the writer owns it now

    Interruption::watch();
    std::cout << "rendering " << timeline.getFileLength() << " samples at " << reader->sampleRate << " Hz ("
              << processor.getLatencySamples() << " samples of latency taken out)" << std::endl;
    renderBlocks (processor, *reader, *writer, timeline, options);
    processor.releaseResources();
    // Unwinding removes the unfinished file.
    if (Interruption::requested())
        throw CliError (options.output.getFullPathName() + ": render stopped (Ctrl+C), the file there left as it was", 130);
    writer.reset(); // writes the header's final sizes
    output.commit();
    std::cout << "rendered " << timeline.getFileLength() << " samples at " << reader->sampleRate << " Hz" << std::endl;
    return 0;
}
