// Loads the built "Vintaro 1.2.vst3" through the framework's VST3 hosting, exactly as a DAW does.
#include "plugin/common/UiText.h"
#include "support/HostedVintaro.h"

#include <gtest/gtest.h>

// The SDK's interfaces, to read what a host reads from the component; they shadow a name.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#if JUCE_WINDOWS
 #include <windows.h>
#endif

using UiText::str;

namespace
{
/** The framework's id for a VST3 class: a 31-hash of the four words of its class id. */
int hashOfClassWords (std::initializer_list<juce::uint32> words)
{
    juce::uint32 value = 0;
    // Unsigned arithmetic wraps on overflow, which this hash relies on; signed overflow would be
    // undefined. For the words 1 and 2 the result is 1 * 31 + 2 = 33.
    for (auto w : words)
        value = value * 31 + w;
    return (int) value;
}

/** The names in the program list a host reads from the component's unit information. */
juce::StringArray programNamesOf (const juce::AudioPluginInstance& instance)
{
    // The component is reachable only through the visitor that getExtensions calls back. The
    // pointer stays null if the instance does not present itself as a VST3 client, and the check
    // below then ends with an empty list.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    instance.getExtensions (finder);

    juce::StringArray names;
    // A successful queryInterface adds a reference, which the release at the end gives back. The
    // early return has nothing to release, since no interface was obtained.
    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (finder.component == nullptr
        || finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk)
        return names;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        units->getProgramListInfo (list, info);
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            // A String128 holds UTF-16 units. The cast below only changes the name of the 16-bit
            // character type to the one the framework uses, and the String copies the text.
            Steinberg::Vst::String128 name {};
            units->getProgramName (info.id, program, name);
            names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }
    units->release();
    return names;
}

/** Hosts Vintaro with the state of an in-process chain that setUp filled. */
std::unique_ptr<juce::AudioPluginInstance> hostVintaroWithChain (const std::function<void (VintaroAudioProcessor&)>& setUp)
{
    juce::MemoryBlock state;
    {
        VintaroAudioProcessor maker;
        setUp (maker);
        maker.getStateInformation (state);
    }
    auto vintaro = HostedVintaro::load();
    if (vintaro != nullptr)
    {
        const auto wrapped = TestPlugins::wrapForHost (state);
        vintaro->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    }
    return vintaro;
}
} // namespace

TEST (PluginHost, VintaroBundleDescribesItselfAsTheStereoEffect)
{
    ASSERT_TRUE (TestPlugins::vintaroBundle().isDirectory());
    EXPECT_EQ (TestPlugins::vintaroBundle().getFileName(), "Vintaro 1.2.vst3");

    const auto description = HostedVintaro::describe();
    EXPECT_EQ (description.name, "Vintaro 1.2");
    EXPECT_EQ (description.manufacturerName, "Vintaro");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.version, "1.2");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    // The component class id is made from the manufacturer code "VinM" and plug-in code "VINT".
    EXPECT_EQ (description.uniqueId, hashOfClassWords ({ 0xABCDEF01u, 0x9182FAEBu, 0x56696E4Du, 0x56494E54u }));
}

TEST (PluginHost, RefusesLayoutsOtherThanStereoAndPassesAudioThroughAnEmptyChain)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto vintaro = formats.createPluginInstance (HostedVintaro::describe(), 48000.0, 128, error);
    ASSERT_NE (vintaro, nullptr) << error;

    using Set = juce::AudioChannelSet;
    for (const auto& set : { Set::mono(), Set::create5point1() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        EXPECT_FALSE (vintaro->setBusesLayout (layout)) << set.getDescription();
    }
    EXPECT_EQ (vintaro->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (vintaro->getMainBusNumOutputChannels(), 2);

    vintaro->prepareToPlay (48000.0, 128);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = makeStereoBuffer (128, [block] (int c, int s) { return 0.001f * (float) (s + block) - 0.3f * (float) c; });
        const auto input = buffer;
        vintaro->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 128; ++s)
                ASSERT_EQ (buffer.getSample (c, s), input.getSample (c, s));
    }
    vintaro->releaseResources();
}

TEST (PluginHost, AStateMovesBetweenInstancesThroughTheVst3Interface)
{
    // A chain with the gain plug-in at 0.8 (×1.6), made in-process; its cache tells the
    // hosted instances where the gain plug-in is.
    juce::MemoryBlock original;
    {
        VintaroAudioProcessor maker;
        ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*maker.getSlotInstance (0), 0, 0.8f);
        maker.getStateInformation (original);
    }

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto first = formats.createPluginInstance (HostedVintaro::describe(), 48000.0, 128, error);
    auto second = formats.createPluginInstance (HostedVintaro::describe(), 48000.0, 128, error);
    ASSERT_NE (first, nullptr) << error;
    ASSERT_NE (second, nullptr) << error;

    const auto wrapped = TestPlugins::wrapForHost (original);
    first->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    juce::MemoryBlock fromFirst;
    first->getStateInformation (fromFirst);
    second->setStateInformation (fromFirst.getData(), (int) fromFirst.getSize());
    juce::MemoryBlock fromSecond;
    second->getStateInformation (fromSecond);

    const auto a = HostedVintaro::stateInside (fromFirst);
    const auto b = HostedVintaro::stateInside (fromSecond);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_EQ (a->getTagName(), "VintaroState");
    ASSERT_EQ (a->getNumChildElements(), 1);
    EXPECT_EQ (a->getChildElement (0)->getStringAttribute ("pluginName"), "Vintaro Test Gain");
    EXPECT_EQ (a->toString(), b->toString());

    second->prepareToPlay (48000.0, 128);
    juce::MidiBuffer midi;
    auto buffer = makeStereoBuffer (128, [] (int, int) { return 0.25f; });
    second->processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getSample (0, 64), 0.4f, 1.0e-5f);
    second->releaseResources();
}

TEST (PluginHost, HostsSeeSixteenRampsSixteenMacrosTheSceneAndBypassWithIdsThatNeverChange)
{
    auto vintaro = HostedVintaro::load();
    ASSERT_NE (vintaro, nullptr);

    // Projects store automation by these IDs: the framework derives each from the text ID
    // ("ramp01" …), and that derivation must give what shipped. The wrapper's bypass keeps its
    // own ID, after the scene; its program change follows.
    const auto vst3Id = [] (const char* textId) { return juce::String ((juce::uint32) juce::String (textId).hashCode() & 0x7fffffffu); };
    const auto& parameters = vintaro->getParameters();
    ASSERT_EQ (parameters.size(), 35);
    for (int n = 1; n <= 16; ++n)
    {
        const auto two = juce::String (n).paddedLeft ('0', 2);
        auto* ramp = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[n - 1]);
        auto* macro = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[15 + n]);
        ASSERT_TRUE (ramp != nullptr && macro != nullptr);
        EXPECT_EQ (ramp->getParameterID(), vst3Id (("ramp" + two).toRawUTF8())) << n;
        EXPECT_EQ (ramp->getName (100), str (u8"渐变 ") + juce::String (n));
        EXPECT_EQ (ramp->getNumSteps(), 2);
        EXPECT_EQ (ramp->getDefaultValue(), 0.0f);
        EXPECT_EQ (macro->getParameterID(), vst3Id (("macro" + two).toRawUTF8())) << n;
        EXPECT_EQ (macro->getName (100), str (u8"宏 ") + juce::String (n));
        EXPECT_EQ (macro->getDefaultValue(), 0.0f);
        EXPECT_EQ (macro->getText (0.42f, 100), "42%");
    }
    EXPECT_EQ (dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[32])->getParameterID(), vst3Id ("scene"));
    EXPECT_EQ (parameters[33], vintaro->getBypassParameter());
    EXPECT_EQ (parameters[34]->getName (100), "Program"); // the wrapper's program change, last

    // The program list is the scenes', then "无" (no scene recalled).
    juce::StringArray programs;
    for (int n = 1; n <= 8; ++n)
        programs.add (str (u8"场景 ") + juce::String (n));
    programs.add (str (u8"无"));
    EXPECT_EQ (programNamesOf (*vintaro), programs);
}

namespace
{
/** A gain of 1.5 armed with 10 ms fades, not engaged: the slot with ramp number 1. */
void armedGain (VintaroAudioProcessor& maker)
{
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    // The gain fixture multiplies by twice its value, so 0.75 gives 1.5 and a wet block of 0.25
    // comes out as 0.375.
    setPluginParameter (*maker.getSlotInstance (0), 0, 0.75f);
    // At 48000 Hz, 10 ms are 480 samples, or 3.75 blocks of 128. The tests below count their
    // blocks by this.
    maker.setSlotFadeInMs (0, 10.0);
    maker.setSlotFadeOutMs (0, 10.0);
    maker.setSlotFadeEnabled (0, true);
    // The first ramp parameter works on the slot with ramp number 1, so the tests that use
    // getParameters()[0] depend on this.
    ASSERT_EQ (maker.getSlotRampNumber (0), 1);
}

/** One block of 128 samples of 0.25 through the hosted instance. */
juce::AudioBuffer<float> hostBlock (juce::AudioPluginInstance& vintaro)
{
    juce::MidiBuffer midi;
    auto buffer = makeStereoBuffer (128, [] (int, int) { return 0.25f; });
    vintaro.processBlock (buffer, midi);
    return buffer;
}

/** What a host's automation lane sees of one parameter: values and gestures, in order. */
struct LaneRecorder : juce::AudioProcessorParameter::Listener
{
    juce::StringArray events;
    // Values are reduced to on or off at one half, the same threshold at which the ramp parameter
    // engages. The index is ignored, so one recorder should listen to one parameter only.
    void parameterValueChanged (int, float v) override { events.add (v >= 0.5f ? "1" : "0"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
};
} // namespace

TEST (PluginHost, AHostsRampParameterEngagesTheArmedSlotInTheVeryNextBlock)
{
    auto vintaro = hostVintaroWithChain (armedGain);
    ASSERT_NE (vintaro, nullptr);
    vintaro->prepareToPlay (48000.0, 128);
    auto& ramp1 = *vintaro->getParameters()[0];
    auto& ramp2 = *vintaro->getParameters()[1];

    EXPECT_EQ (hostBlock (*vintaro).getSample (0, 127), 0.25f); // armed, faded out: dry
    ramp2.setValue (1.0f); // no slot has number 2: nothing happens
    EXPECT_EQ (hostBlock (*vintaro).getSample (0, 127), 0.25f);

    // The next block starts the fade in; 10 ms later the slot is fully wet.
    ramp1.setValue (0.7f); // anything from one half up is on
    const auto first = hostBlock (*vintaro);
    // These two bounds show that the fade starts at the first sample of the block and not later or
    // with a jump. The whole rise is 0.125, and sample 0 may have covered less than 0.0005 of it.
    EXPECT_GT (first.getSample (0, 0), 0.25f);
    EXPECT_LT (first.getSample (0, 0), 0.2505f);
    // With the block above, these four make 640 samples, more than the 480 of the fade, so the
    // next block is wet from its first sample.
    for (int b = 0; b < 4; ++b)
        hostBlock (*vintaro);
    EXPECT_FLOAT_EQ (hostBlock (*vintaro).getSample (0, 0), 0.375f);

    ramp1.setValue (1.0f); // already on: nothing to do
    EXPECT_FLOAT_EQ (hostBlock (*vintaro).getSample (0, 127), 0.375f);
    ramp1.setValue (std::numeric_limits<float>::quiet_NaN()); // nonsense is no command
    EXPECT_FLOAT_EQ (hostBlock (*vintaro).getSample (0, 127), 0.375f);

    ramp1.setValue (0.0f);
    // Five blocks are again 640 samples, enough for the whole fade out.
    for (int b = 0; b < 5; ++b)
        hostBlock (*vintaro);
    EXPECT_FLOAT_EQ (hostBlock (*vintaro).getSample (0, 0), 0.25f);
    vintaro->releaseResources();
}

TEST (PluginHost, ARampEngagedElsewhereIsAGestureOnItsParameterAndAReplayEngagesInTheSameBlock)
{
    juce::String key;
    const auto setUp = [&key] (VintaroAudioProcessor& maker)
    {
        armedGain (maker);
        key = maker.getSlotKey (0);
    };
    const auto runUntilEngaged = [] (juce::AudioPluginInstance& vintaro, const std::function<void (int block)>& beforeBlock)
    {
        std::vector<juce::AudioBuffer<float>> output;
        for (int b = 0; b < 40; ++b)
        {
            beforeBlock (b);
            output.push_back (hostBlock (vintaro));
            pumpMessagesUntil ([] { return false; }, 10);
        }
        return output;
    };
    const auto firstWetBlock = [] (const std::vector<juce::AudioBuffer<float>>& output)
    {
        for (size_t b = 0; b < output.size(); ++b)
            if (output[b].getSample (0, 0) > 0.25f)
                return (int) b;
        return -1;
    };

    // Recording: another instance (as the floating window or a hotkey would) engages the
    // slot through the session's ramp channel while the host records the lane.
    auto recorded = hostVintaroWithChain (setUp);
    ASSERT_NE (recorded, nullptr);
    recorded->prepareToPlay (48000.0, 128);
    LaneRecorder lane;
    recorded->getParameters()[0]->addListener (&lane);
    VintaroAudioProcessor elsewhere;
    const auto performance = runUntilEngaged (*recorded, [&] (int b) {
        if (b == 10)
            elsewhere.setRampEngagedByKey (key, true);
    });
    const int engagedAt = firstWetBlock (performance);
    ASSERT_GE (engagedAt, 10);
#if JUCE_LINUX || JUCE_BSD
    // The plug-in's framework runs a message thread of its own here (no editor lent it the
    // host's run loop): the value reaches the host with the block only, which this host's
    // lanes do not show, and no gesture is made off the host's thread (HostUiThreadTests).
    pumpMessagesUntil ([] { return false; }, 500);
    EXPECT_FALSE (lane.events.contains ("begin")) << lane.events.joinIntoString (" ");
#else
    EXPECT_TRUE (pumpMessagesUntil ([&] { return lane.events.joinIntoString (" ").endsWith ("begin 1 end"); }, 2000))
        << lane.events.joinIntoString (" ");
#endif
    // One engage, nothing came back. (Where this test's thread is also the plug-in's message
    // thread, as on Windows, the block's own value reaches the lane once more, before the
    // gesture; a host's audio thread never is.)
    EXPECT_FALSE (lane.events.contains ("0")) << lane.events.joinIntoString (" ");
    EXPECT_LE (lane.events.size(), 4);
    EXPECT_FLOAT_EQ (performance.back().getSample (0, 127), 0.375f);
    recorded->getParameters()[0]->removeListener (&lane);
    recorded->releaseResources();

    // Replay: the host sets the recorded value at the block the performance engaged in.
    auto replayed = hostVintaroWithChain (setUp);
    ASSERT_NE (replayed, nullptr);
    replayed->prepareToPlay (48000.0, 128);
    const auto replay = runUntilEngaged (*replayed, [&] (int b) {
        if (b == engagedAt)
            replayed->getParameters()[0]->setValue (1.0f);
    });
    ASSERT_EQ (firstWetBlock (replay), engagedAt);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (replay[(size_t) engagedAt].getSample (c, i), performance[(size_t) engagedAt].getSample (c, i)) << i;
    replayed->releaseResources();
}

TEST (PluginHost, MidiFromTheHostReachesASlotOfTheChain)
{
    auto vintaro = hostVintaroWithChain ([] (VintaroAudioProcessor& maker)
    {
        ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestNoteMeter")));
    });
    ASSERT_NE (vintaro, nullptr);
    EXPECT_TRUE (vintaro->acceptsMidi());

    vintaro->prepareToPlay (48000.0, 128);
    juce::MidiBuffer midi;
    // A block without notes comes first, to show that the meter is silent by itself and that the
    // 0.5 below is the note's doing.
    auto silentBlock = makeStereoBuffer (128, [] (int, int) { return 0.0f; });
    vintaro->processBlock (silentBlock, midi);
    EXPECT_EQ (silentBlock.getMagnitude (0, 128), 0.0f);

    // The meter adds pitch / 128 from the note's sample on: 64 gives 0.5.
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 32);
    auto noteBlock = makeStereoBuffer (128, [] (int, int) { return 0.0f; });
    vintaro->processBlock (noteBlock, midi);
    for (int c = 0; c < 2; ++c)
    {
        // The step lies exactly between samples 31 and 32. The event's position must therefore
        // pass through the host interface and the chain unchanged, not be moved to the start of
        // the block.
        EXPECT_EQ (noteBlock.getSample (c, 31), 0.0f);
        EXPECT_EQ (noteBlock.getSample (c, 32), 0.5f);
        EXPECT_EQ (noteBlock.getSample (c, 127), 0.5f);
    }
    vintaro->releaseResources();
}

#if JUCE_WINDOWS
namespace
{
// Windows packs four version numbers into two words: the first two into the high and low halves of
// MS, the other two into LS. Fields that could not be read stay zero or empty.
struct VersionResource
{
    juce::uint32 fileVersionMS = 0, fileVersionLS = 0;
    juce::StringPairArray strings;
};

VersionResource readVersionResource (const juce::File& file)
{
    VersionResource result;
    const auto path = file.getFullPathName();
    DWORD ignored = 0;
    // The size is zero when the file has no version resource. The function then returns the empty
    // result, and the expectations of the test fail with the file's name.
    const DWORD size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    juce::HeapBlock<char> data (size, true);
    if (size == 0 || ! GetFileVersionInfoW (path.toWideCharPointer(), 0, size, data))
        return result;

    // VerQueryValueW returns pointers into data, not copies. The numbers and strings are copied
    // into the result before data is freed.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW (data, L"\\", reinterpret_cast<void**> (&fixed), &length) && fixed != nullptr)
    {
        result.fileVersionMS = fixed->dwFileVersionMS;
        result.fileVersionLS = fixed->dwFileVersionLS;
    }
    for (auto* key : { "CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion" })
    {
        // The middle part selects the string table by language and code page, 0409 and 04E4.
        // Strings stored under another pair would not be found.
        const auto query = juce::String ("\\StringFileInfo\\040904E4\\") + key;
        wchar_t* value = nullptr;
        if (VerQueryValueW (data, query.toWideCharPointer(), reinterpret_cast<void**> (&value), &length) && value != nullptr)
            result.strings.set (key, juce::String (value));
    }
    return result;
}
} // namespace

TEST (PluginHost, TheWindowsBinariesCarryTheirVersionResources)
{
    struct Case { juce::File file; const char* name; };
    for (const auto& c : { Case { TestPlugins::vintaroPluginFile(), "Vintaro 1.2" }, Case { TestPlugins::bundledWorker(), "VintaroScanner" } })
    {
        const auto resource = readVersionResource (c.file);
        // Major 1 in the high half and minor 2 in the low half stand for 1.2; the zero in LS
        // completes it to 1.2.0.0.
        EXPECT_EQ (resource.fileVersionMS, (1u << 16) | 2u) << c.name;
        EXPECT_EQ (resource.fileVersionLS, 0u) << c.name;
        EXPECT_EQ (resource.strings["CompanyName"], "Vintaro") << c.name;
        EXPECT_EQ (resource.strings["FileDescription"], c.name);
        EXPECT_EQ (resource.strings["ProductName"], c.name);
        EXPECT_EQ (resource.strings["FileVersion"], "1.2") << c.name;
        EXPECT_EQ (resource.strings["ProductVersion"], "1.2") << c.name;
    }
}
#endif

TEST (PluginHost, AMacroLearntFromAPluginsKnobAndANoteLearntFromTheHostsMidiWorkThroughTheInterface)
{
    // Made the way a user makes it: the knob's own edit teaches macro 2 (range kept inverted
    // 0.5..0), the next note-on teaches the armed gain its note; then saved with the project.
    const auto setUp = [] (VintaroAudioProcessor& maker)
    {
        ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
        ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
        setPluginParameter (*maker.getSlotInstance (1), 0, 0.75f); // ×1.5 when engaged
        // Without fade times the gain switches within one block, so the levels read below are
        // already settled.
        maker.setSlotFadeInMs (1, 0.0);
        maker.setSlotFadeOutMs (1, 0.0);
        maker.setSlotFadeEnabled (1, true);
        maker.prepareToPlay (48000.0, 128);
        ASSERT_TRUE (maker.learnMacro (0, 2));
        pumpMessagesUntil ([] { return false; }, 400);
        maker.getSlotInstance (0)->getParameters()[1]->setValue (0.5f); // the knob turned to unity
        ASSERT_TRUE (pumpMessagesUntil ([&] { return maker.getLearningMacro (0) == 0; }, 5000));
        // The macro's 0 maps to 0.5 and its 1 to 0, so macro values 0, 0.5 and 1 put the knob at
        // 0.5, 0.25 and 0.
        ASSERT_TRUE (maker.getMacroMappings().setRange (maker.getSlotUid (0), 2, "0", 0.5, 0.0));
        maker.learnNote (1);
        juce::MidiBuffer midi;
        // Channel 5 and note 48 become the gain's note. The channel is part of it, as the same
        // note on channel 1 does nothing below.
        midi.addEvent (juce::MidiMessage::noteOn (5, 48, (juce::uint8) 90), 3);
        auto block = makeStereoBuffer (128, [] (int, int) { return 0.0f; });
        maker.processBlock (block, midi);
        maker.releaseResources();
    };
    auto vintaro = hostVintaroWithChain (setUp);
    ASSERT_NE (vintaro, nullptr);
    vintaro->prepareToPlay (48000.0, 128);
    // Macro 2 is at index 15 + 2 = 17.
    auto& macro2 = *vintaro->getParameters()[17];

    // Sends the messages at the first sample and returns the last one, so each call reads the
    // level after its messages have acted.
    const auto level = [&] (std::initializer_list<juce::MidiMessage> messages)
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        auto buffer = makeStereoBuffer (128, [] (int, int) { return 0.25f; });
        vintaro->processBlock (buffer, midi);
        return buffer.getSample (0, 127);
    };
    EXPECT_FLOAT_EQ (level ({}), 0.25f); // knob at unity, gain faded out
    macro2.setValue (0.5f);              // the knob to 0.25: half the level
    EXPECT_NEAR (level ({}), 0.125f, 1.0e-5f);
    // The learnt note engages the gain: 0.125 times 1.5 is 0.1875.
    EXPECT_NEAR (level ({ juce::MidiMessage::noteOn (5, 48, (juce::uint8) 100) }), 0.1875f, 1.0e-5f);
    EXPECT_NEAR (level ({ juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) }), 0.1875f, 1.0e-5f); // another channel
    macro2.setValue (1.0f); // inverted: the knob to 0
    // The second learnt note switches the gain off, but with the knob at 0 the output is silent
    // either way.
    EXPECT_NEAR (level ({ juce::MidiMessage::noteOn (5, 48, (juce::uint8) 100) }), 0.0f, 1.0e-5f);
    // Back at unity, the knob makes the gain's state audible again: 0.25 shows that the note did
    // switch it off, since an engaged gain would give 0.375.
    macro2.setValue (0.0f);
    EXPECT_NEAR (level ({}), 0.25f, 1.0e-5f); // the gain toggled off again
    vintaro->releaseResources();
}
