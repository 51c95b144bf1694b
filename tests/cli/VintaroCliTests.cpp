// vintaro-cli as people run it: the real program, real files, its output and exit codes.
#include "import/StudioOneFixtures.h"
#include "plugin/triggers/RampChannel.h"
#include "plugin/triggers/SharedMemoryBlock.h"
#include "support/PeerProcess.h"
#include "support/ProcessorHarness.h"
#include "support/StateHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
// Drives the command-line program as a child process and checks its exit codes, its output and the
// files it leaves. The tests build chains with a processor in this process, save them as state
// files beside generated WAV files, hand the paths to the program, and compare the result with
// known text or with the same processing done here. Every test works in a folder of its own. The
// plug-in cache in the application-data folder is shared with the program and is emptied before
// each test, so a test has to save a chain first when its command needs to recognise the fixtures.
struct Run
{
    // Stays -1 when the program could not be started. No test expects that value, so a failed
    // start cannot pass for a result.
    int exitCode = -1;
    juce::String output;
};

// Merges standard output and standard error into one string, so a test that counts lines sees
// progress notes and errors alike. A program that does not start gives exit code -1 and no output.
Run runCli (const juce::StringArray& args)
{
    juce::StringArray command { VINTARO_CLI };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Read before waiting: a program that fills the pipe blocks until somebody drains it, so
    // waiting first could hold both sides up until the timeout.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // The reader stops when it finds the pipe empty and the program ended; under Wine the last
    // bytes can reach the pipe after the end is seen.
    run.output += process.readAllProcessOutput();
    run.output = run.output.replace ("\r\n", "\n"); // Windows consoles end lines so
    // Asked for after the wait, because the framework has an exit code to give only once the
    // process has ended.
    run.exitCode = (int) process.getExitCode();
    return run;
}

// Takes the first list by value, so a base command shared by several cases stays as it was. The
// added words go to the end, in their order.
juce::StringArray plus (juce::StringArray words, const juce::StringArray& more)
{
    words.addArray (more);
    return words;
}

class VintaroCliTest : public ::testing::Test
{
protected:
    // Picks a folder name that is not taken yet, then removes the plug-in cache. Without the
    // removal, fixtures made known by an earlier test in the same process would still be known,
    // and a test that expects a missing plug-in would depend on the order of the tests.
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("cli", "");
        folder.createDirectory();
        ScanSettings::getFile ("PluginCache.xml").deleteFile();
    }

    // Runs after a failed ASSERT too, so states, audio files and private application-data folders
    // made below this folder go away whatever the outcome.
    void TearDown() override { folder.deleteRecursively(); }

    /** An application-data folder whose list of scan folders the user has emptied: a scan
        sees the folders it is given, not the plug-ins this machine has installed. */
    juce::File scanAppData()
    {
        auto appdata = folder.getChildFile ("appdata");
        appdata.createDirectory();
        appdata.getChildFile ("ScanPaths.txt").replaceWithText ({});
        return appdata;
    }

    /** The state the plug-in saves of the chain that build makes from these fixtures (all
        known here), as a file. */
    juce::File chainState (const juce::String& name, const std::function<void (VintaroAudioProcessor&)>& build)
    {
        // Lives only for this call: build may use the reference it gets while it runs but must not
        // keep it.
        VintaroAudioProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        for (auto* fixture : { "VintaroTestGain", "VintaroTestLatency" })
            processor.getKnownPluginList().addType (TestPlugins::describe (fixture));
        // The program is another process and sees only what is on disk. Both fixtures are written
        // to the cache whatever build adds, so a chain made here can be matched by the commands
        // that follow.
        ScanSettings::savePluginCache (processor.getKnownPluginList());
        build (processor);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto file = folder.getChildFile (name);
        // An EXPECT, because an ASSERT returns without a value and so does not compile in a
        // function that returns a file.
        EXPECT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        return file;
    }

    /** What the plug-in would save: a gain slot (armed, ×gain×2) and a placeholder. */
    juce::File savedState (float gain, bool withPlaceholder)
    {
        // With a gain of 0.25 the slot multiplies by 0.25 × 2 = 0.5 once fully in, so an input of
        // 0.5 ends at 0.25. The fade-in of 100 ms is 4800 samples at 48 kHz. The slot is armed, so
        // it passes the input unchanged until a ramp is requested.
        const auto file = chainState ("chain.state", [gain] (VintaroAudioProcessor& processor) {
            EXPECT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
            setPluginParameter (*processor.getSlotInstance (0), 0, gain);
            processor.setSlotDisplayName (0, "Vox Gain");
            processor.setSlotFadeEnabled (0, true);
            processor.setSlotFadeInMs (0, 100);
        });
        // The saved block is decoded to XML, changed and encoded again into the same file. Each
        // call writes chain.state, so a second call within one test replaces the first one's file.
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (withPlaceholder)
        {
            // Written into the XML by hand, since a plug-in that does not exist cannot be loaded
            // into a chain. The element is appended after the gain slot and so becomes slot 2; its
            // path points into a folder that these tests do not create.
            auto* gone = xml->createNewChildElement ("ChainSlot");
            gone->setAttribute ("pluginPath", folder.getChildFile ("gone/Gone.vst3").getFullPathName());
            gone->setAttribute ("pluginName", "Gone");
        }
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    }

    // Fills every channel with one constant, so that a change of level in the result can only come
    // from the chain. The files are always 48 kHz, which the sample positions in the tests rely
    // on: 0.05 s is sample 2400.
    juce::File writeWav (const juce::String& name, int channels, int samples, float value)
    {
        auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. Being a local, it is destroyed on return,
        // which completes the header and closes the file before the caller passes it to the
        // program.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0,
                                                                              (unsigned int) channels, 32, {}, 0));
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        return file;
    }

    // Gives an empty buffer for data that is not a WAV file. Callers compare the sample or channel
    // count before they index into the result wherever the length is in question.
    static juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The final true hands the stream over in both cases: the reader owns it, or it is deleted
        // when the header cannot be read.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    // The test's working folder, made in SetUp and removed with its contents in TearDown. Tests
    // that count files rely on nothing else writing here.
    juce::File folder;
};
} // namespace

TEST_F (VintaroCliTest, StateShowAndCheckReadWhatThePluginSaved)
{
    const auto state = savedState (0.25f, true);
    auto shown = runCli ({ "state", "show", state.getFullPathName() });
    EXPECT_EQ (shown.exitCode, 0) << shown.output;
    EXPECT_TRUE (shown.output.contains ("2 slot(s)")) << shown.output;
    EXPECT_TRUE (shown.output.contains ("1. Vox Gain")) << shown.output;
    // The fade-in is the 100 ms that savedState sets. It never sets a fade-out, so the 2000 ms
    // shown is the value the chain gives a slot by itself.
    EXPECT_TRUE (shown.output.contains ("armed, fade in 100 ms, fade out 2000 ms")) << shown.output;
    EXPECT_TRUE (shown.output.contains ("2. Gone  [placeholder: not installed here]")) << shown.output;

    const auto json = juce::JSON::parse (runCli ({ "state", "show", "--json", state.getFullPathName() }).output);
    // An ASSERT, because the lines below index into the array. Output that is not JSON fails here
    // instead of in a row of misleading comparisons.
    ASSERT_TRUE (json["slots"].isArray());
    EXPECT_EQ (json["slots"].size(), 2);
    EXPECT_EQ (json["slots"][0]["displayName"].toString(), "Vox Gain");
    EXPECT_TRUE ((bool) json["slots"][0]["armed"]);
    EXPECT_FALSE ((bool) json["slots"][1]["installedHere"]);

    // The same matching as a restore: the gain fixture is known here, "Gone" is not.
    const auto checked = runCli ({ "state", "check", state.getFullPathName() });
    // Exit code 1 means the state was read but a plug-in is missing. It differs from 2, which the
    // tests below expect for input or options the program refuses, so a script can tell the two
    // apart.
    EXPECT_EQ (checked.exitCode, 1) << checked.output;
    EXPECT_TRUE (checked.output.contains ("missing: Gone")) << checked.output;
    EXPECT_FALSE (checked.output.contains ("missing: Vintaro Test Gain")) << checked.output;
    EXPECT_TRUE (checked.output.contains ("latency: 1. Vox Gain  0 samples")) << checked.output;
    EXPECT_FALSE (checked.output.contains ("latency: 2.")) << checked.output; // the placeholder runs nothing
    {
        // A latent plug-in's figure, as it reports it once loaded here.
        VintaroAudioProcessor latent;
        latent.getKnownPluginList().addType (TestPlugins::describe ("VintaroTestGain"));
        latent.getKnownPluginList().addType (TestPlugins::describe ("VintaroTestLatency"));
        // Saved before the program runs, for the same reason as in chainState: the check loads the
        // plug-in to ask for its latency, and it has to find it in the cache first.
        ScanSettings::savePluginCache (latent.getKnownPluginList());
        ASSERT_TRUE (latent.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
        // Parameter 0 sets the fixture's delay: the value 0.3 comes back as 300 samples in the
        // output below.
        setPluginParameter (*latent.getSlotInstance (0), 0, 0.3f);
        juce::MemoryBlock block;
        latent.getStateInformation (block);
        const auto file = folder.getChildFile ("latent.state");
        ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
        const auto latentChecked = runCli ({ "state", "check", file.getFullPathName() });
        EXPECT_TRUE (latentChecked.output.contains ("latency: 1. Vintaro Test Latency  300 samples")) << latentChecked.output;
    }
    // This call writes chain.state again, now without the placeholder, so the variable state names
    // a one-slot chain from here on. The wrapped and preset forms below are made from that chain
    // and are checked for slot 1 only.
    EXPECT_EQ (runCli ({ "state", "check", savedState (0.25f, false).getFullPathName() }).exitCode, 0);

    // The same state as the framework's VST3 hosting keeps it.
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    const auto hosted = folder.getChildFile ("hosted.state");
    const auto wrapped = TestPlugins::wrapForHost (block);
    hosted.replaceWithData (wrapped.getData(), wrapped.getSize());
    EXPECT_TRUE (runCli ({ "state", "show", hosted.getFullPathName() }).output.contains ("1. Vox Gain"));

    // And as a ".vstpreset" of Vintaro: its component chunk is the plug-in's block.
    const auto preset = folder.getChildFile ("chain.vstpreset");
    const auto presetData = StudioOneFixtures::makeVstPreset ("56696E4D56494E547669746E61726F20", block);
    preset.replaceWithData (presetData.getData(), presetData.getSize());
    const auto fromPreset = runCli ({ "state", "show", preset.getFullPathName() });
    EXPECT_TRUE (fromPreset.output.contains ("1. Vox Gain")) << fromPreset.output;
}

TEST_F (VintaroCliTest, AChainPresetIsReadAsTheStateItIs)
{
    // The editor's preset of the chain the other tests render, with a placeholder after it.
    const auto state = savedState (0.25f, true);
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    const auto preset = folder.getChildFile ("Vox.vintarochain");
    {
        // A scope of its own ends this processor before the program runs. Restoring the state and
        // saving it as a preset also has to carry the placeholder through, which the listing of
        // slot 2 below confirms.
        VintaroAudioProcessor processor;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (processor.saveChainPreset (preset));
    }
    const auto shown = runCli ({ "state", "show", preset.getFullPathName() });
    EXPECT_EQ (shown.exitCode, 0) << shown.output;
    EXPECT_TRUE (shown.output.contains ("1. Vox Gain")) << shown.output;
    EXPECT_TRUE (shown.output.contains ("2. Gone  [placeholder: not installed here]")) << shown.output;
    const auto checked = runCli ({ "state", "check", preset.getFullPathName() });
    EXPECT_EQ (checked.exitCode, 1) << checked.output;
    EXPECT_TRUE (checked.output.contains ("missing: Gone")) << checked.output;

    // Rendered as the state it came from renders.
    const auto in = writeWav ("in.wav", 2, 9600, 0.5f);
    const auto fromState = folder.getChildFile ("state.wav"), fromPreset = folder.getChildFile ("preset.wav");
    // Both sources get the same input and options, so a differing sample can only come from how
    // the chain was read. The placeholder in slot 2 makes --allow-missing necessary; without it
    // render refuses the chain. The ramp starts at sample 2400 and is complete 4800 samples later,
    // at 7200, well inside the 9600.
    for (const auto& [source, out] : { std::pair (state, fromState), std::pair (preset, fromPreset) })
        ASSERT_EQ (runCli ({ "render", "--state", source.getFullPathName(), in.getFullPathName(), out.getFullPathName(),
                             "--engage", "1@0.05", "--allow-missing" }).exitCode, 0);
    const auto a = readWav (fromState), b = readWav (fromPreset);
    // Equal lengths are required before the comparison, which uses the first file's length to
    // index both.
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    // Guards against a hollow match: two renders that both ignored the ramp would be equal as
    // well, but would still hold 0.5 at the last sample.
    EXPECT_LT (b.getSample (0, 9599), 0.5f); // the ramp ran
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < a.getNumSamples(); ++s)
            ASSERT_EQ (a.getSample (c, s), b.getSample (c, s)) << c << "/" << s;
}

TEST_F (VintaroCliTest, ImportWritesAStateTheChainEngineRestores)
{
    savedState (0.25f, false); // fills the known list
    using namespace StudioOneFixtures;
    // The first part carries the class id of the gain fixture, which the cache knows. The second
    // has an id that belongs to no known plug-in, so one part can be imported and the other can
    // only be reported.
    const auto preset = writeArchive ("Two.multipreset", {
        xmlEntry ("presetparts.xml", "<PresetParts><PresetPart Class:Name=\"Gain\" Preset:DataFile=\"p/1.vstpreset\"/>"
                                     "<PresetPart Class:Name=\"Unknown\" Preset:DataFile=\"p/2.vstpreset\"/></PresetParts>"),
        presetEntry ("p/1.vstpreset", makeVstPreset (gainClassId, gainState (0.8))),
        presetEntry ("p/2.vstpreset", makeVstPreset ("0123456789ABCDEF0123456789ABCDEF", gainState (0.1))) });
    const auto out = folder.getChildFile ("imported.state");
    const auto imported = runCli ({ "import", preset.getFullPathName(), "--out", out.getFullPathName() });
    EXPECT_EQ (imported.exitCode, 0) << imported.output;
    // The text says that one third-party VST3 was imported, in chain order, to the end of the
    // chain. It is passed explicitly as UTF-8 because the framework's plain character constructor
    // expects ASCII.
    EXPECT_TRUE (imported.output.contains (juce::CharPointer_UTF8 (u8"已按链顺序导入 1 个第三方 VST3 到链尾。"))) << imported.output;
    EXPECT_TRUE (imported.output.contains ("Unknown")) << imported.output;

    // The written state is the plug-in's own: restored, the preset's gain (0.8, ×1.6) is heard.
    VintaroAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MemoryBlock block;
    ASSERT_TRUE (out.loadFileAsData (block));
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // One slot, not two: the part that could not be matched is named in the output but leaves no
    // placeholder in the written state.
    ASSERT_EQ (processor.getNumSlots(), 1);
    // The preset's 0.8 gives a factor of 1.6, and 0.25 × 1.6 = 0.4. No ramp is requested here, so
    // an imported slot has to be in effect from the first block.
    EXPECT_NEAR (processConstant (processor, 64, 64, 0.25f, 0.25f).getSample (0, 10), 0.4f, 1.0e-6f);

    // Reading a chain leaves the application-data folder as it was.
    const auto contents = []
    {
        // A snapshot of names and contents, so a file that is added, removed or rewritten
        // differently changes the string. Only files directly in the folder are covered, not those
        // in subfolders.
        juce::String all;
        for (const auto& f : ScanSettings::getFile ("PluginCache.xml").getParentDirectory().findChildFiles (juce::File::findFiles, false))
            all << f.getFileName() << ":" << f.loadFileAsString() << "\n";
        return all;
    };
    const auto before = contents();
    EXPECT_EQ (runCli ({ "state", "check", out.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (contents(), before);

    // A file with several chains wants one chosen.
    const auto song = writeArchive ("Two.song", {
        xmlEntry ("Devices/audiomixer.xml",
                  "<AudioMixer><ChannelGroup name=\"AudioTrack\">"
                  "<AudioTrackChannel label=\"Lead\" name=\"c1\"><Attributes x:id=\"Inserts\"><Attributes><Attributes x:id=\"ghostData\" presetType=\"vstpreset\">"
                  "<Attributes x:id=\"classInfo\" classID=\"{0}\" name=\"Gain\" category=\"AudioEffect\" subCategory=\"VST3\"/></Attributes>"
                  "<String x:id=\"presetPath\" text=\"p/a.vstpreset\"/></Attributes></Attributes></AudioTrackChannel>"
                  "<AudioTrackChannel label=\"Pad\" name=\"c2\"><Attributes x:id=\"Inserts\"><Attributes><Attributes x:id=\"ghostData\" presetType=\"vstpreset\">"
                  "<Attributes x:id=\"classInfo\" classID=\"{0}\" name=\"Gain\" category=\"AudioEffect\" subCategory=\"VST3\"/></Attributes>"
                  "<String x:id=\"presetPath\" text=\"p/b.vstpreset\"/></Attributes></Attributes></AudioTrackChannel>"
                  "</ChannelGroup></AudioMixer>"),
        presetEntry ("p/a.vstpreset", makeVstPreset (gainClassId, gainState (0.8))),
        presetEntry ("p/b.vstpreset", makeVstPreset (gainClassId, gainState (0.8))) });
    const auto ambiguous = runCli ({ "import", song.getFullPathName() });
    // The program does not pick a chain by itself. It refuses and lists each chain with the number
    // and the label that --chain accepts.
    EXPECT_EQ (ambiguous.exitCode, 2);
    EXPECT_TRUE (ambiguous.output.contains ("1 \"Lead\", 2 \"Pad\"")) << ambiguous.output;
    EXPECT_EQ (runCli ({ "import", song.getFullPathName(), "--chain", "Pad" }).exitCode, 0);
    // Chains are counted from 1, so "2" is the one labelled "Pad" and "3" is past the end.
    EXPECT_EQ (runCli ({ "import", song.getFullPathName(), "--chain", "2" }).exitCode, 0);
    EXPECT_EQ (runCli ({ "import", song.getFullPathName(), "--chain", "3" }).exitCode, 2);
    // This is 2^32 + 1, which becomes 1 when cut to 32 bits. A parser that narrowed the number
    // before checking its range would quietly import "Lead".
    EXPECT_EQ (runCli ({ "import", song.getFullPathName(), "--chain", "4294967297" }).exitCode, 2); // not chain 1

    // Another application-data folder knows no plug-ins.
    const auto empty = runCli ({ "--appdata", folder.getChildFile ("empty").getFullPathName(), "import", preset.getFullPathName() });
    // The same preset gave one plug-in above. With a folder that holds no plug-in cache even the
    // gain part finds no match, so the count drops to 0.
    EXPECT_TRUE (empty.output.contains (juce::CharPointer_UTF8 (u8"已按链顺序导入 0 个"))) << empty.output;
}

TEST_F (VintaroCliTest, RenderMatchesTheProcessorFedTheSameBlocks)
{
    const auto state = savedState (0.25f, false); // ×0.5 when fully in
    const auto in = writeWav ("in.wav", 2, 48000, 0.5f);
    const auto out = folder.getChildFile ("out.wav");
    const auto run = runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName(),
                               "--engage", "1@0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto rendered = readWav (out);
    ASSERT_EQ (rendered.getNumSamples(), 48000);
    ASSERT_EQ (rendered.getNumChannels(), 2);

    // The same blocks through the processor here: blocks of 512, the one before the request's
    // sample (24000) cut there, and the request made before the block that starts at it.
    VintaroAudioProcessor processor;
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    // Offline mode, the state and the preparation come before the first block, so the processor is
    // fully set up when the comparison starts at sample 0.
    processor.setNonRealtime (true);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    processor.prepareToPlay (48000.0, 512);
    int firstDifferent = -1;
    for (int start = 0; start < 48000;)
    {
        // 46 full blocks reach sample 23552, and the next one is cut to 448 samples to end exactly
        // at 24000. From there blocks of 512 start afresh. The split matters because the
        // comparison below is exact.
        const int n = start < 24000 ? juce::jmin (512, 24000 - start) : juce::jmin (512, 48000 - start);
        if (start == 24000)
            processor.triggerRamp (0, true);
        auto expected = processConstant (processor, n, n, 0.5f, 0.5f);
        // Remembers only the first difference found, so a failure prints one position instead of
        // thousands of messages. Channel 0 of a block is looked through before channel 1.
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < n; ++s)
                if (firstDifferent < 0 && expected.getSample (c, s) != rendered.getSample (c, start + s))
                    firstDifferent = start + s;
        start += n;
    }
    EXPECT_EQ (firstDifferent, -1);
    EXPECT_EQ (rendered.getSample (0, 23999), 0.5f); // dry until the ramp starts
    // 2400 samples are 50 ms, halfway through the fade of 100 ms, so the level must already have
    // left 0.5.
    EXPECT_LT (rendered.getSample (0, 24000 + 2400), 0.5f);
    // The fade ends at 24000 + 4800 = 28800. After that 0.5 × 0.5 = 0.25 holds to the end, with a
    // small tolerance for the ramp's arithmetic.
    EXPECT_NEAR (rendered.getSample (0, 47999), 0.25f, 1.0e-6f); // 100 ms later fully in

    // A mono file comes out stereo, as the chain makes it, replacing the file there.
    const auto mono = writeWav ("mono.wav", 1, 4800, 0.5f);
    // Written over the stereo result from above. The ramp starts at sample 2400 of 4800: sample
    // 2399 is the last dry one, and the last sample lies inside the fade.
    ASSERT_EQ (runCli ({ "render", "--state", state.getFullPathName(), mono.getFullPathName(), out.getFullPathName(),
                         "--engage", "1@0.05" }).exitCode, 0);
    const auto fromMono = readWav (out);
    // Required before the loop, which reads channel 1.
    ASSERT_EQ (fromMono.getNumChannels(), 2);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (fromMono.getSample (c, 2399), 0.5f) << c;
        EXPECT_LT (fromMono.getSample (c, 4799), 0.5f) << c;
    }
    // The four are chain.state, in.wav, out.wav and mono.wav. A partly written output left beside
    // them would make it five.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 4); // no temporary file left
}

TEST_F (VintaroCliTest, RenderLinesUpWithTheInputThroughALatentChainAndKeepsTheTail)
{
    // 300 samples of latency before an armed gain (×0.5 when in, at once): an impulse comes out
    // where it went in, the last one included, and a ramp lands at its time in the file.
    const auto state = chainState ("latent.state", [] (VintaroAudioProcessor& processor) {
        // Inside this lambda a failed ASSERT leaves only the lambda. The state is still saved and
        // the test goes on to fail on its later checks.
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
        setPluginParameter (*processor.getSlotInstance (0), 0, 0.3f);
        ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*processor.getSlotInstance (1), 0, 0.25f);
        // Without a fade the gain switches between two samples, so each output sample has one
        // exact expected value.
        processor.setSlotFadeInMs (1, 0.0);
        processor.setSlotFadeEnabled (1, true);
    });
    constexpr int length = 16000, rampAt = 12000; // 0.25 s
    const auto in = folder.getChildFile ("impulses.wav");
    {
        juce::AudioBuffer<float> impulses (2, length);
        impulses.clear();
        // One impulse lies before the ramp, one after it, and one ten samples before the end. The
        // last enters at 15990 and leaves the latent plug-in at 16290, past the input's 16000
        // samples, so it survives only if the program keeps feeding the chain and drops the first
        // 300 samples it gets back.
        for (int c = 0; c < 2; ++c)
            for (int at : { 1000, 13000, length - 10 })
                impulses.setSample (c, at, 1.0f);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (in.createOutputStream().release(), 48000.0, 2, 32, {}, 0));
        ASSERT_TRUE (writer != nullptr && writer->writeFromAudioSampleBuffer (impulses, 0, length));
    }
    // Gives 1.0 at 1000, 0.5 at 13000 and 15990, and exactly 0 elsewhere. A shift by a single
    // sample, or a ramp timed without regard to the latency, shows up as a wrong value.
    const auto expected = [&] (int sample) {
        const float gain = sample >= rampAt ? 0.5f : 1.0f;
        return sample == 1000 || sample == 13000 || sample == length - 10 ? gain : 0.0f;
    };

    // The block and tail texts go to the command line unchanged. tailSamples is what the tail adds
    // to the file's length: 0.5 s × 48000 = 24000.
    struct Case
    {
        const char* block;
        const char* tail;
        int tailSamples;
    };
    // Blocks of 512 are longer than the latency of 300 samples, and blocks of 100 are shorter.
    // Neither 512 nor 333 divides 12000, so the ramp also has to land inside what would be a
    // regular block.
    for (const auto& c : { Case { "512", "0", 0 }, Case { "100", "0", 0 }, Case { "333", "0.5", 24000 } })
    {
        const auto out = folder.getChildFile ("out.wav");
        const auto run = runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName(),
                                   "--block", c.block, "--tail", c.tail, "--engage", "2@0.25" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto rendered = readWav (out);
        ASSERT_EQ (rendered.getNumSamples(), length + c.tailSamples) << c.block;
        int firstWrong = -1;
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < rendered.getNumSamples() && firstWrong < 0; ++s)
                if (rendered.getSample (ch, s) != expected (s))
                    firstWrong = s;
        EXPECT_EQ (firstWrong, -1) << "block " << c.block << ", tail " << c.tail;
    }

    // Without --tail the file keeps what the chain says follows the input, within a cap.
    VintaroAudioProcessor processor;
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    processor.setStateInformation (block.getData(), (int) block.getSize());
    processor.prepareToPlay (48000.0, 512);
    // Asked after the state is restored and the processor prepared, so the answer belongs to this
    // chain. The cap of 5 s means at most 240000 samples are added to the input's length.
    const auto tail = juce::roundToInt (juce::jlimit (0.0, 5.0, processor.getTailLengthSeconds()) * 48000.0);
    const auto out = folder.getChildFile ("default.wav");
    ASSERT_EQ (runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (readWav (out).getNumSamples(), length + tail);
}

TEST_F (VintaroCliTest, RenderStaysOutOfTheSessionTheUserPlaysIn)
{
    // The live show: another process's instance publishes the ramp the rendered slot is bound to.
    SharedMemoryBlock channelBlock;
    ASSERT_EQ (channelBlock.open (RampChannel::sharedName, RampChannel::numWords * sizeof (int32_t)), SharedMemoryBlock::OpenResult::opened);
    auto* words = static_cast<int32_t*> (channelBlock.data());
    // Cleared before the partner starts, since clearing later would wipe its claim. From here on
    // each non-zero word was written by the partner or by the render, which is what the search at
    // the end relies on.
    std::fill (words, words + RampChannel::numWords, 0);
    PeerProcess peer ({ VINTARO_RAMP_PEER, "777010", "3", "30000" });
    ASSERT_TRUE (peer.isStarted());
    const auto claimed = peer.readLine();
    ASSERT_TRUE (claimed.startsWith ("slot ")) << claimed;
    const int peerSlot = claimed.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    // The slot number is used below to compute positions in the shared words, so a reply outside 1
    // to numSlots has to stop the test here.
    ASSERT_TRUE (peerSlot >= 1 && peerSlot <= RampChannel::numSlots);
    RampChannel view;
    ASSERT_TRUE (view.open());
    // Checks the identity as well as the liveness: the slot must be listed as live and its first
    // ramp must still carry the partner's uid, 777010.
    const auto peerIsLive = [&] {
        const auto live = view.liveSlots();
        return std::find (live.begin(), live.end(), peerSlot) != live.end() && view.rampInstanceUid (peerSlot, 0) == 777010;
    };
    // The partner announces its slot on its output, but its entries are seen through shared
    // memory, so they are polled for up to five seconds.
    ASSERT_TRUE (pumpMessagesUntil (peerIsLive, 5000));

    const auto state = savedState (0.25f, false);
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_TRUE (xml != nullptr && xml->getChildByName ("ChainSlot") != nullptr);
    // A binding is keyed by the instance's uid and the slot's uid, joined by a colon. Both are
    // read from the saved XML, so the binding belongs to the very chain that the program restores.
    const auto key = xml->getStringAttribute ("instUid") + ":" + xml->getChildByName ("ChainSlot")->getStringAttribute ("slotUid");
    // Binds that slot to ramp 3 of instance 777010, the one the partner publishes. Without a
    // binding the chain would have no reason to contact the partner, and the checks below would
    // prove nothing.
    RampBindings::setBinding (key, "777010:3");
    const auto in = writeWav ("in.wav", 2, 9600, 0.5f);
    const auto out = folder.getChildFile ("out.wav");
    const auto run = runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName(),
                               "--engage", "1@0" });
    // Removed before the next ASSERT, which may leave the test early. A binding left behind would
    // stay in place for later tests in this process.
    RampBindings::getFile().deleteFile();
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_NEAR (readWav (out).getSample (0, 9599), 0.25f, 1.0e-6f); // its own slot did ramp

    // No command reached the partner, and the render left no trace in the channel: no slot,
    // no entries, no count.
    EXPECT_TRUE (peerIsLive());
    // Still zero, so no ramp command was written for the partner while the render ramped its own
    // slot.
    EXPECT_EQ (view.rampCommandSeq (peerSlot, 0), 0);
    int firstTouched = -1;
    // Skips the words the partner owns: its token, process id and heartbeat, and its entries from
    // its count word up to the next slot's. Every other word has to be zero still, as it was after
    // the clearing.
    for (int w = 0; w < RampChannel::numWords && firstTouched < 0; ++w)
    {
        const bool peers = w == RampChannel::tokenWord (peerSlot) || w == RampChannel::processIdWord (peerSlot)
                        || w == RampChannel::heartbeatWord (peerSlot)
                        || (w >= RampChannel::countWord (peerSlot) && w < RampChannel::countWord (peerSlot + 1));
        if (! peers && words[w] != 0)
            firstTouched = w;
    }
    EXPECT_EQ (firstTouched, -1);

    // The partner was listening all along.
    view.requestRamp (peerSlot, 0, true);
    // Shows that the quiet above was real: a request made on purpose does reach the partner, so it
    // would have reacted to one from the render.
    EXPECT_EQ (peer.readLine(), "engaged 1");
}

TEST_F (VintaroCliTest, RenderRefusesMissingPluginsUnlessAllowedAndRampsTheChainCannotRun)
{
    const auto state = savedState (0.25f, true); // slot 2 "Gone" is missing here and not armed
    const auto in = writeWav ("in.wav", 2, 9600, 0.5f);
    const auto out = folder.getChildFile ("out.wav");
    // Plain text, not audio, so the later comparison shows at once whether a refused render
    // touched the file.
    out.replaceWithText ("earlier render");
    const juce::StringArray render { "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName() };

    auto refused = runCli (render);
    EXPECT_EQ (refused.exitCode, 2) << refused.output;
    // Exactly one line, so a refusal that also prints progress or a second message fails.
    EXPECT_EQ (juce::StringArray::fromLines (refused.output.trim()).size(), 1) << refused.output;
    EXPECT_TRUE (refused.output.contains ("slot 2 \"Gone\"") && refused.output.contains ("--allow-missing")) << refused.output;
    EXPECT_EQ (out.loadFileAsString(), "earlier render");

    // Allowed, the missing slot plays its input and is named; the gain slot still ramps in.
    auto allowed = runCli (plus (render, { "--allow-missing", "--engage", "1@0" }));
    EXPECT_EQ (allowed.exitCode, 0) << allowed.output;
    EXPECT_TRUE (allowed.output.contains ("slot 2 \"Gone\" passes the audio through")) << allowed.output;
    // The trailing space keeps the search to slot 1. The gain slot is installed and must not be
    // named in a warning.
    EXPECT_FALSE (allowed.output.contains ("slot 1 ")) << allowed.output;
    EXPECT_NEAR (readWav (out).getSample (1, 9599), 0.25f, 1.0e-6f);

    // Ramps for slots the chain does not have, that have no ramp, or at times the input lacks.
    for (const auto& request : { juce::StringArray { "--engage", "3@0.1" }, juce::StringArray { "--disengage", "7@0" },
                                 juce::StringArray { "--engage", "2@0.1" }, juce::StringArray { "--engage", "99999999999@0" },
                                 // at or past the input's end (0.2 s)
                                 juce::StringArray { "--engage", "1@0.2" }, juce::StringArray { "--disengage", "1@1e99999999" } })
    {
        // --allow-missing goes in first, so the missing plug-in in slot 2 is no longer a reason to
        // refuse and the exit code can come only from the ramp request.
        auto run = runCli (plus (plus (render, { "--allow-missing" }), request));
        EXPECT_EQ (run.exitCode, 2) << request.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.startsWith ("vintaro-cli: " + request.joinIntoString (" ") + ": ")) << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output; // not the missing-slot note
    }
    EXPECT_TRUE (runCli (plus (render, { "--allow-missing", "--engage", "2@0" }))
                     .output.contains ("slot 2 \"Gone\" has no ramp"));
    // None of the refused requests wrote to the output, so it still holds 0.5 × 0.5 = 0.25 from
    // the one render that was allowed.
    EXPECT_NEAR (readWav (out).getSample (1, 9599), 0.25f, 1.0e-6f); // the allowed render's
}

TEST_F (VintaroCliTest, RenderRefusesToWriteOverWhatItReads)
{
    const auto state = savedState (0.25f, false);
    const auto in = writeWav ("in.wav", 2, 4800, 0.5f);
    juce::MemoryBlock inBytes, stateBytes;
    in.loadFileAsData (inBytes);
    state.loadFileAsData (stateBytes);
    // Has to exist, because the path through "sub/.." can be followed on disk only when that
    // folder is there.
    folder.getChildFile ("sub").createDirectory();

    // Joined as text on purpose: getChildFile would resolve the dots itself, and the program would
    // receive the plain path each time.
    juce::StringArray sameAsInput { in.getFullPathName(), folder.getFullPathName() + "/sub/../in.wav",
                                    folder.getFullPathName() + "/./in.wav" };
   #if ! JUCE_WINDOWS
    const auto link = folder.getChildFile ("link.wav");
    // A link has a different path but leads to the same data, so comparing path texts alone would
    // not notice it.
    ASSERT_TRUE (in.createSymbolicLink (link, true));
    sameAsInput.add (link.getFullPathName());
   #endif
    for (const auto& output : sameAsInput)
    {
        const auto run = runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), output });
        EXPECT_EQ (run.exitCode, 2) << output << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("is the input file")) << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
    }
    const auto ontoState = runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), state.getFullPathName() });
    EXPECT_EQ (ontoState.exitCode, 2) << ontoState.output;
    EXPECT_TRUE (ontoState.output.contains ("is the state file")) << ontoState.output;

    juce::MemoryBlock inAfter, stateAfter;
    in.loadFileAsData (inAfter);
    state.loadFileAsData (stateAfter);
    // The refusal alone is not enough: a program that opened its output before checking would
    // already have emptied the file, and only the bytes show that.
    EXPECT_TRUE (inAfter == inBytes);
    EXPECT_TRUE (stateAfter == stateBytes);
}

TEST_F (VintaroCliTest, BadInputGivesOneLineAndANonZeroExit)
{
    const auto notXml = folder.getChildFile ("not.xml");
    notXml.replaceWithText ("hello");
    const auto notState = folder.getChildFile ("other.xml");
    notState.replaceWithText ("<Other/>");
    const auto state = savedState (0.25f, false);
    juce::MemoryBlock block;
    state.loadFileAsData (block);
    const auto truncated = folder.getChildFile ("truncated.state");
    // A third of a real block begins like a valid state but breaks off, so the reader has to
    // notice the missing rest.
    truncated.replaceWithData (block.getData(), block.getSize() / 3);
    const auto notWav = folder.getChildFile ("not.wav");
    notWav.replaceWithText ("RIFF nonsense");
    // .vstpresets whose offsets would overflow when added up.
    const auto hostilePreset = [this] (const char* name, juce::int64 listOffset, juce::int64 chunkOffset, juce::int64 chunkSize)
    {
        // Tag, version, class id and list offset take 4 + 4 + 32 + 8 = 48 bytes. The chunk list
        // therefore starts at 48, which is what a listOffset of 0 stands for.
        juce::MemoryOutputStream out;
        out.write ("VST3", 4);
        out.writeInt (1);
        out.write ("56696E4D56494E547669746E61726F20", 32);
        out.writeInt64 (listOffset == 0 ? 48 : listOffset);
        out.write ("List", 4);
        out.writeInt (1);
        out.write ("Comp", 4);
        out.writeInt64 (chunkOffset);
        out.writeInt64 (chunkSize);
        auto file = folder.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };
    // Stepping over the four-byte list tag from max - 2 passes the largest 64-bit value. In the
    // next file 8 + (max - 4) does the same, so a bounds check that adds offset and size would
    // wrap to a negative number.
    const auto listOverflow = hostilePreset ("list.vstpreset", std::numeric_limits<juce::int64>::max() - 2, 0, 1);
    const auto chunkOverflow = hostilePreset ("chunk.vstpreset", 0, 8, std::numeric_limits<juce::int64>::max() - 4);

    const std::vector<juce::StringArray> cases {
        { "state", "show", notXml.getFullPathName() },
        { "state", "show", notState.getFullPathName() },
        { "state", "show", truncated.getFullPathName() },
        { "state", "show", listOverflow.getFullPathName() },
        { "state", "show", chunkOverflow.getFullPathName() },
        { "state", "show", folder.getFullPathName() },
        { "state", "show", folder.getChildFile ("missing.state").getFullPathName() },
        { "state", "check" },
        { "render", "--state", state.getFullPathName(), notWav.getFullPathName(), folder.getChildFile ("o.wav").getFullPathName() },
        { "render", "--state", state.getFullPathName(), notWav.getFullPathName(), "o.wav", "--engage", "x@1" },
        { "import", notXml.getFullPathName() },
        { "frobnicate" },
    };
    // Whatever is wrong, the form is the same: exit code 2 and a single line that begins with the
    // program's name. The case with a bad WAV file and a bad ramp has two faults and still gives
    // one line.
    for (const auto& args : cases)
    {
        const auto run = runCli (args);
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.startsWith ("vintaro-cli: ")) << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
    }
    // Asking for help is not an error, either alone or after a command.
    EXPECT_EQ (runCli ({ "--help" }).exitCode, 0);
    EXPECT_EQ (runCli ({ "render", "--help" }).exitCode, 0);
}

TEST_F (VintaroCliTest, NumbersInOptionsAreReadWhole)
{
    const auto state = savedState (0.25f, false);
    const auto in = writeWav ("in.wav", 2, 4800, 0.5f);
    const auto out = folder.getChildFile ("out.wav");
    const juce::StringArray render { "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName() };
    const juce::StringArray scan { "--appdata", folder.getChildFile ("appdata").getFullPathName(), "scan", "--paths", folder.getFullPathName() };

    // The options are appended to a command that is otherwise complete, so the refusal has to come
    // from the option.
    struct Case
    {
        juce::StringArray command, options;
        const char* message; // shows the number, not something else, was refused
    };
    // Each text would slip past a lenient parser that stops at the first odd character or wraps
    // around. 18446744073709552128 is 2^64 + 512, which wraps to 512, a usable block size. The
    // expected message tells a number that cannot be read from one that lies outside its range.
    const std::vector<Case> cases {
        { render, { "--block", "512x" }, "\"512x\"" },
        { render, { "--block=" }, "--block needs a whole number" },
        { render, { "--block", " 512" }, "\" 512\"" },
        { render, { "--block", "0x200" }, "\"0x200\"" },
        { render, { "--block", "5e2" }, "\"5e2\"" },
        { render, { "--block", "-512" }, "\"-512\"" },
        { render, { "--block", "18446744073709552128" }, "--block must lie between" },
        { render, { "--bits", "24.0" }, "\"24.0\"" },
        { render, { "--tail", "-1" }, "--tail must lie between 0 and 600" },
        { render, { "--tail", "1e99999999" }, "--tail must lie between 0 and 600" },
        { render, { "--tail", "2s" }, "\"2s\"" },
        { render, { "--engage", "1@1.2.3" }, "(N from 1): 1@1.2.3" },
        { render, { "--engage", "1@" }, "(N from 1): 1@" },
        { render, { "--engage", "@1" }, "(N from 1): @1" },
        { render, { "--engage", "1@0.5s" }, "(N from 1): 1@0.5s" },
        { render, { "--engage", "1@1e" }, "(N from 1): 1@1e" },
        { render, { "--engage", "1@." }, "(N from 1): 1@." },
        { render, { "--engage", "1@-1" }, "(N from 1): 1@-1" },
        { render, { "--engage", "1@inf" }, "(N from 1): 1@inf" },
        { render, { "--disengage", "1x@1" }, "(N from 1): 1x@1" },
        { render, { "--disengage", "+1@1" }, "(N from 1): +1@1" },
        { scan, { "--skip-after", "3s" }, "\"3s\"" },
        { scan, { "--skip-after=" }, "--skip-after needs a number" },
        { scan, { "--skip-after", "1.2.3" }, "\"1.2.3\"" },
        { scan, { "--skip-after", "-1" }, "--skip-after must be" },
        { { "import", in.getFullPathName() }, { "--chain=" }, "--chain needs a value" },
    };
    for (const auto& c : cases)
    {
        const auto args = plus (c.command, c.options);
        const auto run = runCli (args);
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.startsWith ("vintaro-cli: ") && run.output.contains (c.message)) << run.output;
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
    }
    // One check after all the cases is enough, as the file did not exist before: a single render
    // that got as far as writing would have left it.
    EXPECT_FALSE (out.exists());
}

TEST_F (VintaroCliTest, ScanFindsTheFixturesBlacklistsTheHangAndListsWhatItFound)
{
    const auto plugins = folder.getChildFile ("plugins");
    plugins.createDirectory();
    // One fixture loads, one crashes and one never returns, so the summary below must count one
    // found, one failed and one skipped.
    for (auto* name : { "VintaroTestGain", "VintaroTestCrash", "VintaroTestHang" })
        TestPlugins::installCopy (name, plugins, name);
    const auto appdata = scanAppData();

    // Only the hang is to be skipped, before the worker's own timeout (eight seconds) counts it
    // as failed: a worker that starts, loads and crashes takes seconds on a loaded two-core
    // machine under the sanitizers, and skipped at 3 s the crash was no failure.
    const auto scanned = runCli ({ "--appdata", appdata.getFullPathName(), "scan", "--paths", plugins.getFullPathName(), "--skip-after", "6" });
    // A plug-in that fails or hangs does not make the scan itself fail; the trouble is reported in
    // the output only.
    EXPECT_EQ (scanned.exitCode, 0) << scanned.output;
    EXPECT_TRUE (scanned.output.contains ("skipped and blacklisted: " + plugins.getChildFile ("VintaroTestHang.vst3").getFullPathName())) << scanned.output;
    EXPECT_TRUE (scanned.output.contains ("found 1 plug-in(s) (1 new), 1 file(s) failed, 1 skipped")) << scanned.output;
    EXPECT_TRUE (appdata.getChildFile ("PluginCache.xml").loadFileAsString().contains ("Vintaro Test Gain"));
    EXPECT_TRUE (appdata.getChildFile ("Blacklist.txt").loadFileAsString().contains ("VintaroTestHang"));
    EXPECT_TRUE (appdata.getChildFile ("ScanActivity.log").existsAsFile());

    const auto listed = runCli ({ "list", "--appdata", appdata.getFullPathName() });
    EXPECT_EQ (listed.exitCode, 0);
    EXPECT_TRUE (listed.output.startsWith ("Vintaro Test\n  Vintaro Test Gain  (VST3)")) << listed.output;
    const auto json = juce::JSON::parse (runCli ({ "list", "--json", "--appdata", appdata.getFullPathName() }).output);
    // The size is checked before json[0] is read. It also shows that the crashing and the hanging
    // fixture did not enter the list.
    ASSERT_EQ (json.size(), 1);
    EXPECT_EQ (json[0]["name"].toString(), "Vintaro Test Gain");
}

TEST_F (VintaroCliTest, ScanTakesSeveralFoldersAfterOnePathsOption)
{
    const auto first = folder.getChildFile ("first"), second = folder.getChildFile ("second");
    first.createDirectory();
    second.createDirectory();
    TestPlugins::installCopy ("VintaroTestGain", first, "VintaroTestGain");
    TestPlugins::installCopy ("VintaroTestMono", second, "VintaroTestMono");
    const auto appdata = scanAppData();

    // The list ends at the next option, which is read as usual.
    const auto scanned = runCli ({ "--appdata", appdata.getFullPathName(), "scan", "--paths", first.getFullPathName(),
                                   second.getFullPathName(), "--skip-after", "1e99999999" });
    // The limit after the folders is too large for a double and is accepted all the same; neither
    // plug-in is skipped because of it.
    EXPECT_EQ (scanned.exitCode, 0) << scanned.output;
    EXPECT_TRUE (scanned.output.contains ("found 2 plug-in(s) (2 new)")) << scanned.output;
    const auto cache = appdata.getChildFile ("PluginCache.xml").loadFileAsString();
    EXPECT_TRUE (cache.contains ("Vintaro Test Gain") && cache.contains ("Vintaro Test Mono")) << cache;

    // The word after --paths is an option, so it must not be taken for a folder, and a list
    // without folders is an error.
    const auto noFolder = runCli ({ "--appdata", appdata.getFullPathName(), "scan", "--paths", "--skip-after", "3" });
    EXPECT_EQ (noFolder.exitCode, 2) << noFolder.output;
    EXPECT_TRUE (noFolder.output.contains ("--paths needs a value")) << noFolder.output;
}

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <fcntl.h>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>

// Ctrl+C is a signal here; a Windows console sends its own event, which a test cannot send
// to a program without a console of its own.
TEST_F (VintaroCliTest, CtrlCStopsAScanAndKeepsWhatItFound)
{
    const auto plugins = folder.getChildFile ("plugins");
    plugins.createDirectory();
    TestPlugins::installCopy ("VintaroTestGain", plugins, "VintaroTestGain");
    TestPlugins::installCopy ("VintaroTestHang", plugins, "VintaroTestHang");
    const auto appdata = scanAppData();

    int out[2];
    ASSERT_EQ (pipe (out), 0);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Only standard output goes into the pipe. The progress lines that the loop below waits
        // for are expected there.
        dup2 (out[1], STDOUT_FILENO);
        close (out[0]);
        const std::string cli = VINTARO_CLI, dir = appdata.getFullPathName().toStdString(), scan = plugins.getFullPathName().toStdString();
        execl (cli.c_str(), cli.c_str(), "--appdata", dir.c_str(), "scan", "--paths", scan.c_str(), (char*) nullptr);
        // Reached only when execl fails. _exit ends the copy without running the test program's
        // exit handlers, and 127 is what a shell reports for a command it cannot run.
        _exit (127);
    }
    // The parent's copy of the write end has to go: while it is open the read loop never sees the
    // end of the output, even after the child has ended.
    close (out[1]);
    std::string output;
    char chunk[512];
    bool interrupted = false;
    for (ssize_t n; (n = read (out[0], chunk, sizeof (chunk))) > 0;)
    {
        output.append (chunk, (size_t) n);
        // Searches all the output so far and not just the new piece, since a name can be split
        // across two reads. The flag keeps it to one signal.
        if (! interrupted && output.find ("VintaroTestHang") != std::string::npos)
        {
            kill (pid, SIGINT);
            interrupted = true;
        }
    }
    close (out[0]);
    int status = 0;
    // Collects the child after its output has ended, so its status is known and no zombie process
    // remains.
    waitpid (pid, &status, 0);
    ASSERT_TRUE (interrupted) << output;
    // An interrupted scan ends normally with 0, because what it found is kept. An interrupted
    // render ends with 130, as tested further down.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << output;
    EXPECT_NE (output.find ("stopping: what was found so far is kept"), std::string::npos) << output;
    EXPECT_TRUE (appdata.getChildFile ("PluginCache.xml").loadFileAsString().contains ("Vintaro Test Gain"));
}

// A file-size limit is how a full disk is made on purpose here; Windows has no such limit.
TEST_F (VintaroCliTest, RenderThatCannotWriteLeavesNoFileAndTheOldOneUntouched)
{
    const auto state = savedState (0.25f, false);
    const auto in = writeWav ("in.wav", 2, 48000, 0.5f); // 384 KB of samples
    // Runs a render that cannot write more than 64 KB to a file and returns its exit code with its
    // standard error. The limit is set in the child after the fork, so the test itself can still
    // write its own files.
    const auto limited = [&] (const juce::File& out)
    {
        int pipeEnds[2];
        EXPECT_EQ (pipe (pipeEnds), 0);
        // The strings are built before the fork, so the child has only plain system calls to make
        // before it becomes the program.
        const std::string cli = VINTARO_CLI, statePath = state.getFullPathName().toStdString(),
                          inPath = in.getFullPathName().toStdString(), outPath = out.getFullPathName().toStdString();
        const pid_t pid = fork();
        if (pid == 0)
        {
            // Its errors: the progress lines go elsewhere.
            const int nowhere = open ("/dev/null", O_WRONLY);
            dup2 (nowhere, STDOUT_FILENO);
            dup2 (pipeEnds[1], STDERR_FILENO);
            close (pipeEnds[0]);
            // As a shell leaves it: the limit's signal ends the program unless it sees to that itself.
            signal (SIGXFSZ, SIG_DFL);
            // 65536 bytes are far less than the result needs: 48000 samples in two channels take
            // 192000 bytes even at 16 bits. The limit stays in force across execl.
            const rlimit limit { 64 * 1024, 64 * 1024 };
            setrlimit (RLIMIT_FSIZE, &limit);
            execl (cli.c_str(), cli.c_str(), "render", "--state", statePath.c_str(), inPath.c_str(), outPath.c_str(), (char*) nullptr);
            _exit (127);
        }
        close (pipeEnds[1]);
        std::string output;
        char chunk[512];
        for (ssize_t n; (n = read (pipeEnds[0], chunk, sizeof (chunk))) > 0;)
            output.append (chunk, (size_t) n);
        close (pipeEnds[0]);
        int status = 0;
        waitpid (pid, &status, 0);
        // A child ended by a signal is reported as 128 plus the signal's number, as shells do, so
        // it cannot be mistaken for the orderly exit code 2.
        return std::make_pair (WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), juce::String (output));
    };
    const auto files = [this] { return folder.findChildFiles (juce::File::findFiles, false).size(); };

    const auto fresh = folder.getChildFile ("fresh.wav");
    const int before = files();
    const auto [exitCode, output] = limited (fresh);
    EXPECT_EQ (exitCode, 2) << output;
    EXPECT_TRUE (output.startsWith ("vintaro-cli: " + fresh.getFullPathName() + ": cannot be written")) << output;
    EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 1) << output;
    EXPECT_FALSE (fresh.exists());
    EXPECT_EQ (files(), before); // nor a temporary one

    const auto existing = folder.getChildFile ("existing.wav");
    existing.replaceWithText ("earlier render");
    const auto [againCode, againOutput] = limited (existing);
    EXPECT_EQ (againCode, 2) << againOutput;
    EXPECT_EQ (existing.loadFileAsString(), "earlier render");
    // One more than before, which is existing.wav itself; the failed render added nothing.
    EXPECT_EQ (files(), before + 1);
}

TEST_F (VintaroCliTest, CtrlCStopsARenderAndLeavesTheOldFileAndNoOther)
{
    // Long enough, in small blocks through several plug-ins, that the render is still running
    // when the signal comes (over a second even on a fast machine).
    const auto state = chainState ("sixteen.state", [] (VintaroAudioProcessor& processor) {
        // Sixteen slots over 4320000 samples in blocks of 16 make 270000 blocks, each passing
        // through sixteen plug-ins.
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    });
    const auto in = writeWav ("long.wav", 2, 48000 * 90, 0.5f);
    const auto out = folder.getChildFile ("out.wav");
    out.replaceWithText ("earlier render");
    // Counted after the old output has been written, so the same number at the end means that no
    // temporary file is left.
    const auto before = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size();

    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    const std::string cli = VINTARO_CLI, statePath = state.getFullPathName().toStdString(), inPath = in.getFullPathName().toStdString(),
                      outPath = out.getFullPathName().toStdString();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Both streams share the pipe here, as the test looks for the progress line as well as the
        // error line.
        dup2 (pipeEnds[1], STDOUT_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        close (pipeEnds[0]);
        execl (cli.c_str(), cli.c_str(), "render", "--state", statePath.c_str(), inPath.c_str(), outPath.c_str(), "--block", "16",
               (char*) nullptr);
        _exit (127);
    }
    close (pipeEnds[1]);
    std::string output;
    char chunk[512];
    bool interrupted = false;
    for (ssize_t n; (n = read (pipeEnds[0], chunk, sizeof (chunk))) > 0;)
    {
        output.append (chunk, (size_t) n);
        // Signals only once the render has announced itself. A signal sent earlier could arrive
        // before the program is ready to handle it.
        if (! interrupted && output.find ("rendering ") != std::string::npos)
        {
            kill (pid, SIGINT);
            interrupted = true;
        }
    }
    close (pipeEnds[0]);
    int status = 0;
    waitpid (pid, &status, 0);
    ASSERT_TRUE (interrupted) << output;
    // "rendering " does not contain "rendered ", so finding the latter means the work was finished
    // and the interruption was not tested. The time in the message tells whether the input has
    // become too short for the machine.
    ASSERT_EQ (output.find ("rendered "), std::string::npos)
        << "the render ended before the signal, after " << juce::Time::getMillisecondCounterHiRes() - started << " ms";
    // 130 is 128 + 2, the number of SIGINT. WIFEXITED requires that the program ended by itself
    // with that code, having had the chance to clean up, and was not killed by the signal.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 130) << output;
    EXPECT_NE (output.find ("vintaro-cli: " + outPath + ": render stopped"), std::string::npos) << output;
    EXPECT_EQ (out.loadFileAsString(), "earlier render");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), before);
}

TEST_F (VintaroCliTest, AReplacedFileKeepsItsAccess)
{
    const auto state = savedState (0.25f, false);
    const auto in = writeWav ("in.wav", 2, 4800, 0.5f);
    const auto out = folder.getChildFile ("out.wav");
    for (const mode_t mode : { 0600u, 0640u, 0664u, 0755u })
    {
        // The old file is written anew and given its mode in each round, so every mode is tested
        // from the same start and not from what the previous render left.
        out.replaceWithText ("earlier render");
        ASSERT_EQ (chmod (out.getFullPathName().toRawUTF8(), mode), 0);
        ASSERT_EQ (runCli ({ "render", "--state", state.getFullPathName(), in.getFullPathName(), out.getFullPathName() }).exitCode, 0);
        // The word struct is needed because stat is also the name of the function called on the
        // next line.
        struct stat info {};
        ASSERT_EQ (stat (out.getFullPathName().toRawUTF8(), &info), 0);
        // The mask drops the file type and keeps the permission bits together with the set-id and
        // sticky bits.
        EXPECT_EQ (info.st_mode & 07777, mode) << std::oct << mode;
        // Confirms that the file really was replaced: the old text is no WAV file and would read
        // as 0 samples.
        EXPECT_EQ (readWav (out).getNumSamples(), 4800);
    }
}
#endif
