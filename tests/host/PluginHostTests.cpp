// Loads the built "Vintaro 1.2.vst3" through the framework's VST3 hosting, exactly as a DAW does.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

// The SDK's interfaces, to read what a host reads from the component; they shadow a name.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace
{
/** The framework's id for a VST3 class: a 31-hash of the four words of its class id. */
int hashOfClassWords (std::initializer_list<juce::uint32> words)
{
    juce::uint32 value = 0;
    for (auto w : words)
        value = value * 31 + w;
    return (int) value;
}

juce::PluginDescription describeVintaro()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TestPlugins::vintaroPluginFile().getFullPathName());
    return found.size() == 1 ? *found.getFirst() : juce::PluginDescription();
}
std::unique_ptr<juce::XmlElement> vintaroStateInside (const juce::MemoryBlock& hostState)
{
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (wrapper == nullptr || wrapper->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock componentState;
    componentState.fromBase64Encoding (wrapper->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

std::unique_ptr<juce::AudioPluginInstance> hostVintaro (int blockSize = 128)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto instance = formats.createPluginInstance (describeVintaro(), 48000.0, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** The names in the program list a host reads from the component's unit information. */
juce::StringArray programNamesOf (const juce::AudioPluginInstance& instance)
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;
    instance.getExtensions (finder);

    juce::StringArray names;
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
    auto vintaro = hostVintaro();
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

    const auto description = describeVintaro();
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
    auto vintaro = formats.createPluginInstance (describeVintaro(), 48000.0, 128, error);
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
    auto first = formats.createPluginInstance (describeVintaro(), 48000.0, 128, error);
    auto second = formats.createPluginInstance (describeVintaro(), 48000.0, 128, error);
    ASSERT_NE (first, nullptr) << error;
    ASSERT_NE (second, nullptr) << error;

    const auto wrapped = TestPlugins::wrapForHost (original);
    first->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    juce::MemoryBlock fromFirst;
    first->getStateInformation (fromFirst);
    second->setStateInformation (fromFirst.getData(), (int) fromFirst.getSize());
    juce::MemoryBlock fromSecond;
    second->getStateInformation (fromSecond);

    const auto a = vintaroStateInside (fromFirst);
    const auto b = vintaroStateInside (fromSecond);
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

TEST (PluginHost, HostsSeeOnlyTheBypassParameterAndOneNamedProgram)
{
    auto vintaro = hostVintaro();
    ASSERT_NE (vintaro, nullptr);

    // No hidden parameters standing in for MIDI controllers: hosts scan every parameter.
    const auto& parameters = vintaro->getParameters();
    ASSERT_EQ (parameters.size(), 1);
    EXPECT_EQ (parameters[0], vintaro->getBypassParameter());

    EXPECT_EQ (programNamesOf (*vintaro), juce::StringArray ("Vintaro 1.2"));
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
    auto silentBlock = makeStereoBuffer (128, [] (int, int) { return 0.0f; });
    vintaro->processBlock (silentBlock, midi);
    EXPECT_EQ (silentBlock.getMagnitude (0, 128), 0.0f);

    // The meter adds pitch / 128 from the note's sample on: 64 gives 0.5.
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 32);
    auto noteBlock = makeStereoBuffer (128, [] (int, int) { return 0.0f; });
    vintaro->processBlock (noteBlock, midi);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (noteBlock.getSample (c, 31), 0.0f);
        EXPECT_EQ (noteBlock.getSample (c, 32), 0.5f);
        EXPECT_EQ (noteBlock.getSample (c, 127), 0.5f);
    }
    vintaro->releaseResources();
}

#if JUCE_WINDOWS
namespace
{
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
    const DWORD size = GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored);
    juce::HeapBlock<char> data (size, true);
    if (size == 0 || ! GetFileVersionInfoW (path.toWideCharPointer(), 0, size, data))
        return result;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW (data, L"\\", reinterpret_cast<void**> (&fixed), &length) && fixed != nullptr)
    {
        result.fileVersionMS = fixed->dwFileVersionMS;
        result.fileVersionLS = fixed->dwFileVersionLS;
    }
    for (auto* key : { "CompanyName", "FileDescription", "FileVersion", "ProductName", "ProductVersion" })
    {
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
