// What a host sees of Vintaro's calls into it, hosted through the framework's VST3 hosting as a
// DAW hosts it: every call of the component handler comes on the host's UI thread (this test's
// main thread), with audio running on a thread of its own, with the editor closed and open; and
// after a restore the host's values at the play head win over the ones the state carried.
#include "support/HostedVintaro.h"

#include <gtest/gtest.h>

// The SDK's interfaces, to stand where a host stands; they shadow a name.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <mutex>
#include <thread>

namespace
{
namespace Vst = Steinberg::Vst;
using Steinberg::tresult;

/** A component handler that records which thread each call came from. */
class HandlerSpy : public Vst::IComponentHandler
{
public:
    struct Call
    {
        juce::String what;
        std::thread::id thread;
    };

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return record ("begin " + juce::String (id)); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        return record ("edit " + juce::String (id) + "=" + juce::String (value));
    }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return record ("end " + juce::String (id)); }
    tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override { return record ("restart " + juce::String (flags)); }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (wanted, Vst::IComponentHandler_iid)
            || Steinberg::FUnknownPrivate::iidEqual (wanted, Steinberg::FUnknown_iid))
        {
            addRef();
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // Lives on the test's stack, longer than the controller that holds it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<Call> calls() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }
    /** The calls from threads other than the given one, as text. */
    juce::String callsNotFrom (std::thread::id thread) const
    {
        juce::StringArray foreign;
        for (const auto& call : calls())
            if (call.thread != thread)
                foreign.add (call.what);
        return foreign.joinIntoString (", ");
    }
    bool anyFrom (std::thread::id thread, const juce::String& prefix, size_t after) const
    {
        const auto all = calls();
        for (size_t i = after; i < all.size(); ++i)
            if (all[i].thread == thread && all[i].what.startsWith (prefix))
                return true;
        return false;
    }

private:
    mutable std::mutex mutex;
    std::vector<Call> recorded;

    tresult record (const juce::String& what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        recorded.push_back ({ what, std::this_thread::get_id() });
        return Steinberg::kResultOk;
    }
};

/** The framework's hosting keeps its edit controller to itself, so a second controller of the
    same plug-in, made by the module's own factory, takes its place beside the component: the
    processor then tells it everything it tells a host, and it passes that to the spy. */
class SpyController
{
public:
    SpyController (juce::AudioPluginInstance& instance, HandlerSpy& spy)
    {
        struct ComponentFinder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        } finder;
        instance.getExtensions (finder);
        using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();
        const auto factoryFn = module.open (binary().getFullPathName()) ? (GetFactory) module.getFunction ("GetPluginFactory") : nullptr;
        auto* factory = factoryFn != nullptr ? factoryFn() : nullptr;
        Steinberg::TUID controllerId {};
        if (finder.component == nullptr || factory == nullptr || finder.component->getControllerClassId (controllerId) != Steinberg::kResultOk
            || factory->createInstance (controllerId, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != Steinberg::kResultOk)
            return;
        controller->initialize (nullptr);
        controller->setComponentHandler (&spy);
        finder.component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint));
        controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint));
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        componentPoint->disconnect (nullptr);
        controllerPoint->connect (componentPoint);
        componentPoint->connect (controllerPoint);
        connected = true;
    }

    ~SpyController()
    {
        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
    }

    bool isConnected() const noexcept { return connected; }

private:
    juce::DynamicLibrary module;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool connected = false;

    static juce::File binary()
    {
#if JUCE_WINDOWS
        return TestPlugins::vintaroPluginFile();
#else
        return TestPlugins::vintaroBundle().getChildFile ("Contents").getChildFile (TestPlugins::archFolder).getChildFile ("Vintaro 1.2.so");
#endif
    }
};

void restoreHosted (juce::AudioPluginInstance& vintaro, const juce::MemoryBlock& state)
{
    const auto wrapped = TestPlugins::wrapForHost (state);
    vintaro.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

/** Blocks of 0.25 through the hosted instance on a thread of their own, as a host's audio runs. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& v) : vintaro (v)
    {
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            while (! stopping)
            {
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 128);
                vintaro.processBlock (buffer, midi);
                lastLevel = buffer.getSample (0, 127);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }
    ~AudioThread()
    {
        stopping = true;
        thread.join();
    }
    float level() const noexcept { return lastLevel.load(); }

private:
    juce::AudioPluginInstance& vintaro;
    std::atomic<bool> stopping { false };
    std::atomic<float> lastLevel { 0.0f };
    std::thread thread;
};

/** A gain of 1.5 armed with 10 ms fades (ramp number 1), then the latency fixture at latency. */
void armedGainAndLatency (VintaroAudioProcessor& maker, float latency, juce::String& key)
{
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*maker.getSlotInstance (0), 0, 0.75f);
    maker.setSlotFadeInMs (0, 10.0);
    maker.setSlotFadeOutMs (0, 10.0);
    maker.setSlotFadeEnabled (0, true);
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestLatency")));
    setPluginParameter (*maker.getSlotInstance (1), 0, latency);
    key = maker.getSlotKey (0);
}

const auto latencyChanged = "restart " + juce::String (Vst::kLatencyChanged);
} // namespace

TEST (HostUiThread, EveryCallIntoTheHostComesOnItsUiThreadWithTheEditorClosedOrOpen)
{
    const auto uiThread = std::this_thread::get_id();
    juce::String key;
    const auto first = HostedVintaro::stateOf ([&] (VintaroAudioProcessor& maker) { armedGainAndLatency (maker, 0.1f, key); });
    const auto second = HostedVintaro::stateOf ([&] (VintaroAudioProcessor& maker) { // the same instance, another latency
        maker.setStateInformation (first.getData(), (int) first.getSize());
        setPluginParameter (*maker.getSlotInstance (1), 0, 0.3f);
    });

    auto vintaro = HostedVintaro::load();
    ASSERT_NE (vintaro, nullptr);
    HandlerSpy spy;
    SpyController spyController (*vintaro, spy);
    ASSERT_TRUE (spyController.isConnected());
    restoreHosted (*vintaro, first);
    vintaro->prepareToPlay (48000.0, 128);

    VintaroAudioProcessor elsewhere; // the floating window, a hotkey or a partner would do the same
    {
        AudioThread audio (*vintaro);
        const auto engageAndWait = [&] (bool engage) {
            pumpMessagesUntil ([] { return false; }, 300); // its blocks publish the slot in the channel
            elsewhere.setRampEngagedByKey (key, engage);
            EXPECT_TRUE (pumpMessagesUntil ([&] { return (audio.level() > 0.3f) == engage; }, 5000)) << engage << " level " << audio.level();
            pumpMessagesUntil ([] { return false; }, 200); // the plug-in's timers have their turn
        };

        // Editor closed: on Linux the plug-in's framework runs a message thread of its own.
        engageAndWait (true);
        engageAndWait (false);
        const auto beforeRestore = spy.calls().size();
        restoreHosted (*vintaro, second); // the restored latency fixture reports a new latency
        engageAndWait (true);
        pumpMessagesUntil ([] { return false; }, 600);

        // The editor attaches the host's run loop: what waited goes out now, on the host's thread.
        const auto beforeEditor = spy.calls().size();
        juce::DocumentWindow window ("host", juce::Colours::black, 0);
        auto* editor = vintaro->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        window.setContentNonOwned (editor, true);
        window.setVisible (true);
#if JUCE_WINDOWS
        // There the plug-in's message thread is the host's from the start: told at once.
        const auto latencyFrom = beforeRestore;
#else
        const auto latencyFrom = beforeEditor;
        (void) beforeRestore;
#endif
        EXPECT_TRUE (pumpMessagesUntil ([&] { return spy.anyFrom (uiThread, latencyChanged, latencyFrom); }, 5000))
            << "the new latency never reached the host";

        // With the host's run loop, a performance is recorded with its gesture.
        const auto beforeTap = spy.calls().size();
        engageAndWait (false);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return spy.anyFrom (uiThread, "end", beforeTap); }, 3000));
        restoreHosted (*vintaro, first);
        pumpMessagesUntil ([] { return false; }, 600);

        window.clearContentComponent();
        delete editor;
        pumpMessagesUntil ([] { return false; }, 200);
    }
    vintaro->releaseResources();
    EXPECT_EQ (spy.callsNotFrom (uiThread), "");
}

namespace
{
/** The gain (×2 at 1.0) as the target of macro 1 over 0.5..1 (unity to ×2), saved at 1.0. */
void macroOnGain (VintaroAudioProcessor& maker)
{
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*maker.getSlotInstance (0), 0, 1.0f);
    ASSERT_TRUE (maker.getMacroMappings().add (maker.getSlotUid (0), 1, "0"));
    ASSERT_TRUE (maker.getMacroMappings().setRange (maker.getSlotUid (0), 1, "0", 0.5, 1.0));
    maker.getHostParameters().macroParameter (1).setValueNotifyingHost (1.0f);
}

/** The gain (×1.5) armed, engaged and saved so: ramp number 1. */
void engagedGain (VintaroAudioProcessor& maker)
{
    ASSERT_TRUE (maker.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*maker.getSlotInstance (0), 0, 0.75f);
    maker.setSlotFadeInMs (0, 10.0);
    maker.setSlotFadeOutMs (0, 2000.0);
    maker.setSlotFadeEnabled (0, true);
    maker.triggerRamp (0, true);
}

float firstHostBlock (juce::AudioPluginInstance& vintaro, int sample)
{
    juce::MidiBuffer midi;
    auto buffer = makeStereoBuffer (128, [] (int, int) { return 0.25f; });
    vintaro.processBlock (buffer, midi);
    return buffer.getSample (0, sample);
}
} // namespace

TEST (HostUiThread, AfterAReopenTheHostsAutomationAtThePlayHeadWinsFromTheFirstBlock)
{
    // Macro 1 saved at 1.0 (the gain at ×2); the host's lane reads 0 (unity) at the play head.
    {
        auto vintaro = HostedVintaro::load();
        ASSERT_NE (vintaro, nullptr);
        restoreHosted (*vintaro, HostedVintaro::stateOf (macroOnGain));
        vintaro->prepareToPlay (48000.0, 128);
        vintaro->getParameters()[16]->setValue (0.0f); // reaches the first process call
        EXPECT_NEAR (firstHostBlock (*vintaro, 0), 0.25f, 1.0e-5f);
        vintaro->releaseResources();
    }
    // The slot saved engaged; the lane is off at the play head: out from the first sample.
    {
        auto vintaro = HostedVintaro::load();
        ASSERT_NE (vintaro, nullptr);
        restoreHosted (*vintaro, HostedVintaro::stateOf (engagedGain));
        vintaro->prepareToPlay (48000.0, 128);
        vintaro->getParameters()[0]->setValue (0.0f);
        EXPECT_FLOAT_EQ (firstHostBlock (*vintaro, 0), 0.25f);
        EXPECT_FLOAT_EQ (firstHostBlock (*vintaro, 127), 0.25f);
        vintaro->releaseResources();
    }
}
