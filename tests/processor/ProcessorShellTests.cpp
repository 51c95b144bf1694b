/*
 * Pins down what a host meets in a newly built processor: its name, programs, parameter order, bus
 * layouts and instance number, together with how scanner hosts are told apart and what reaches the
 * trace log. The tests call the processor directly, with no real host between. Only the trace test
 * prepares and plays one; it also has to run the message loop, because the log line for the first
 * block is not written by the block itself.
 */
#include "plugin/processor/VintaroAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, IdentityTowardsHosts)
{
    VintaroAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vintaro 1.2");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    // The programs are the eight scenes, then "无", current while no scene is recalled.
    EXPECT_EQ (processor.getNumPrograms(), 9);
    // Programs count from 0 while the scene names count from 1, so index 8 is the ninth entry, the
    // one after scene 8.
    EXPECT_EQ (processor.getCurrentProgram(), 8);
    EXPECT_EQ (processor.getProgramName (0), juce::String::fromUTF8 (u8"场景 1"));
    EXPECT_EQ (processor.getProgramName (8), juce::String::fromUTF8 (u8"无"));
    // Ramps, then macros, then the scene; hosts add their bypass.
    const auto& parameters = processor.getParameters();
    // 16 ramps + 16 macros + 1 scene = 33. The ASSERT ends the test here on a wrong count, before
    // the fixed indices below could reach past the end of the array.
    ASSERT_EQ (parameters.size(), 33);
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[0])->paramID, "ramp01");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[15])->paramID, "ramp16");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[16])->paramID, "macro01");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[31])->paramID, "macro16");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[32])->paramID, "scene");
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorShell, OnlyStereoInStereoOutIsSupported)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool supported; };
    const Case cases[] = { { Set::stereo(), Set::stereo(), true },   { Set::mono(), Set::mono(), false },
                           { Set::create5point1(), Set::create5point1(), false },
                           { Set::stereo(), Set::mono(), false },    { Set::mono(), Set::stereo(), false },
                           { Set::disabled(), Set::stereo(), false } };

    VintaroAudioProcessor processor;
    for (const auto& c : cases)
    {
        // Built anew for each case, since add() appends and a reused layout would gather the buses
        // of earlier cases.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // With both bus lists empty the answer must still be no, so the check cannot take a first bus
    // for granted.
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noBuses));
}

TEST (ProcessorShell, InstancesDrawInstanceUidsInTheirRange)
{
    VintaroAudioProcessor first, second;
    for (auto* p : { &first, &second })
    {
        // Both bounds are inclusive: 1000000 + 999999999 = 1000999999, a range of one billion
        // numbers.
        EXPECT_GE (p->getInstUid(), 1000000);
        EXPECT_LE (p->getInstUid(), 1000999999);
    }
    EXPECT_NE (first.getInstUid(), second.getInstUid());
}

TEST (ProcessorShell, ScannerHostsAreRecognisedByFileNameInAnyCase)
{
    struct Case { const char* name; bool scanner; };
    // The whole name has to match once an extension is taken off: "vintaroscanner.exe" counts, but
    // "VintaroScanner2" does not, so a prefix comparison would be wrong. An empty name is no
    // scanner.
    const Case cases[] = { { "VintaroScanner", true }, { "vintaroscanner.exe", true }, { "JUCE_VST3_HELPER", true },
                           { "juce_vst3_helper.bin", true }, { "Reaper", false }, { "VintaroScanner2", false },
                           { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ (VintaroAudioProcessor::isScannerHostName (c.name), c.scanner) << c.name;

    EXPECT_FALSE (VintaroAudioProcessor::isScannerHost()); // the test program is neither
}

TEST (ProcessorShell, CreatesItsFolderAndTracesPrepareAndTheFirstBlockOnce)
{
    const auto folder = VintaroAudioProcessor::getAppDataFolder();
    // The log is looked up in a fixed folder and outlives a run, so lines from earlier would upset
    // the exact count below. It has to go before the processor exists.
    folder.getChildFile ("EditorTrace.log").deleteFile();

    VintaroAudioProcessor processor;
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));

    processor.prepareToPlay (44100.0, 64);
    processConstant (processor, 256, 64, 0.0f, 0.0f);
    // The audio thread only notes the first block; the timer writes the line.
    pumpMessagesUntil ([&] { return folder.getChildFile ("EditorTrace.log").loadFileAsString().contains ("first processBlock"); }, 2000);
    processConstant (processor, 256, 64, 0.0f, 0.0f);
    // The condition is never true, so this waits out the full 600 ms and gives a second "first
    // processBlock" line, if the later blocks caused one, time to reach the file.
    pumpMessagesUntil ([] { return false; }, 600);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("EditorTrace.log").loadFileAsData (bytes));
    const auto text = bytes.toString();
    juce::StringArray lines;
    // Splitting at "\n" alone leaves the "\r" on each line, which lets the checks below see it.
    // The empty token after the last line end is then removed so that it does not count as a third
    // line.
    lines.addTokens (text, "\n", "");
    lines.removeEmptyStrings();

    ASSERT_EQ (lines.size(), 2) << text;
    EXPECT_TRUE (lines[0].endsWith ("  prepareToPlay\r"));
    EXPECT_TRUE (lines[1].endsWith ("  first processBlock\r"));
    EXPECT_TRUE (text.endsWith ("\r\n"));
    // The cast matters: where char is signed, a byte of 0xef would compare as -17, never equal
    // 239, and the check would pass even with the mark present.
    EXPECT_NE ((juce::uint8) bytes[0], 0xef); // no byte-order mark
}
