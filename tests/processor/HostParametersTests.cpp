// Ramp numbers (which "渐变 N" reaches which armed slot) and the host's ramp parameters at
// the processor: numbers through arming, moves, swaps and states; a restore the host's
// stale values cannot undo.
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** Each slot's ramp number in chain order, e.g. "1 0 2". */
juce::String numbers (const VintaroAudioProcessor& p)
{
    juce::StringArray all;
    for (int i = 0; i < p.getNumSlots(); ++i)
        all.add (juce::String (p.getSlotRampNumber (i)));
    return all.joinIntoString (" ");
}

void addGains (VintaroAudioProcessor& p, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (p.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
}

juce::String gainSlot (const juce::String& extra)
{
    return "<ChainSlot pluginPath=\"" + TestPlugins::pluginFile ("VintaroTestGain").getFullPathName()
         + "\" pluginName=\"Vintaro Test Gain\" " + extra + "/>";
}
} // namespace

TEST (RampNumbers, ArmingTakesTheLowestFreeNumberWhichStaysWithTheSlotUntilItIsDisarmedOrSwapped)
{
    auto p = makeTestProcessor();
    addGains (*p, 4);
    for (int i : { 0, 1, 2 })
        p->setSlotFadeEnabled (i, true);
    EXPECT_EQ (numbers (*p), "1 2 3 0");

    p->setSlotFadeEnabled (1, false); // gives 2 back
    p->setSlotFadeEnabled (3, true);  // takes it
    EXPECT_EQ (numbers (*p), "1 0 3 2");

    p->moveSlot (3, 0);
    p->setSlotDisplayName (0, "renamed");
    EXPECT_EQ (numbers (*p), "2 1 0 3");

    EXPECT_TRUE (p->setSlotRampNumber (0, 3)); // taken: the two swap
    EXPECT_EQ (numbers (*p), "3 1 0 2");
    EXPECT_TRUE (p->setSlotRampNumber (0, 16));
    EXPECT_EQ (numbers (*p), "16 1 0 2");
    EXPECT_FALSE (p->setSlotRampNumber (2, 5));  // not armed
    EXPECT_FALSE (p->setSlotRampNumber (0, 17)); // no such parameter
    EXPECT_FALSE (p->setSlotRampNumber (0, 0));
    EXPECT_EQ (numbers (*p), "16 1 0 2");

    p->removeSlot (1);
    p->setSlotFadeEnabled (1, true);
    EXPECT_EQ (numbers (*p), "16 1 2");

    // More armed slots than parameters: the seventeenth is reached by everything but the host.
    addGains (*p, 14);
    for (int i = 3; i < p->getNumSlots(); ++i)
        p->setSlotFadeEnabled (i, true);
    EXPECT_EQ (p->getSlotRampNumber (15), 15);
    EXPECT_EQ (p->getSlotRampNumber (16), 0);
}

TEST (RampNumbers, StatesKeepThemAndOlderOrBrokenOnesGetThemInChainOrder)
{
    auto p = makeTestProcessor();
    addGains (*p, 3);
    p->setSlotFadeEnabled (0, true);
    p->setSlotFadeEnabled (2, true);
    ASSERT_TRUE (p->setSlotRampNumber (2, 7));
    auto copy = makeTestProcessor();
    restoreXml (*copy, savedState (*p)->toString());
    EXPECT_EQ (numbers (*copy), "1 0 7");

    const struct
    {
        const char* what;
        juce::String slots;
        const char* expected;
    } cases[] = {
        { "saved before numbers existed", gainSlot ("fadeEnabled=\"1\"") + gainSlot ("") + gainSlot ("fadeEnabled=\"1\""), "1 0 2" },
        { "a clash: the first keeps it", gainSlot ("fadeEnabled=\"1\" rampNumber=\"4\"") + gainSlot ("fadeEnabled=\"1\" rampNumber=\"4\""), "4 1" },
        { "out of range or not a number", gainSlot ("fadeEnabled=\"1\" rampNumber=\"99\"") + gainSlot ("fadeEnabled=\"1\" rampNumber=\"x\"")
                                              + gainSlot ("fadeEnabled=\"1\" rampNumber=\"-3\""), "1 2 3" },
        { "not armed", gainSlot ("rampNumber=\"5\"") + gainSlot ("fadeEnabled=\"1\""), "0 1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto other = makeTestProcessor();
        restoreXml (*other, "<VintaroState instUid=\"1000000\">" + c.slots + "</VintaroState>");
        EXPECT_EQ (numbers (*other), c.expected);
    }
}

TEST (RampNumbers, ARestoredRampHoldsAgainstTheHostsStaleValueButNotAgainstItsNextCommand)
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    auto& ramp3 = p->getHostParameters().rampParameter (3);
    ramp3.setValueNotifyingHost (0.0f); // the host's value before the state
    restoreXml (*p, "<VintaroState instUid=\"1000000\">" + gainSlot ("fadeEnabled=\"1\" rampEngaged=\"1\" rampNumber=\"3\" fadeOutMs=\"0\"")
                     + "</VintaroState>");
    EXPECT_TRUE (ramp3.get()); // the parameter shows the restored state

    // Some hosts send the values they stored after the state: the restored state holds.
    ramp3.setValueNotifyingHost (0.0f);
    processConstant (*p, 64, 64, 0.1f, 0.1f);
    EXPECT_TRUE (p->isSlotRampEngaged (0));

    // Once blocks run, the host's values are commands again.
    ramp3.setValueNotifyingHost (0.0f);
    processConstant (*p, 64, 64, 0.1f, 0.1f);
    EXPECT_FALSE (p->isSlotRampEngaged (0));
}

TEST (RampNumbers, AnyValueAnnouncedWithinTheEchoWindowIsTheHostsEchoNotACommand)
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    addGains (*p, 1);
    p->setSlotFadeEnabled (0, true);
    auto& ramp1 = p->getHostParameters().rampParameter (1);

    // A short momentary tap, transport stopped: on, then off, each announced with its block.
    p->setRampEngagedByKey (p->getSlotKey (0), true);
    processConstant (*p, 64, 64, 0.1f, 0.1f);
    p->setRampEngagedByKey (p->getSlotKey (0), false);
    processConstant (*p, 64, 64, 0.1f, 0.1f);
    // The host hands back the earlier of the two: the tap stays over.
    ramp1.setValueNotifyingHost (1.0f);
    processConstant (*p, 64, 64, 0.1f, 0.1f);
    EXPECT_FALSE (p->isSlotRampEngaged (0));

    // Older than the window, the same value is the host's command.
    juce::Thread::sleep (400);
    ramp1.setValueNotifyingHost (0.0f);
    ramp1.setValueNotifyingHost (1.0f);
    processConstant (*p, 64, 64, 0.1f, 0.1f);
    EXPECT_TRUE (p->isSlotRampEngaged (0));
}

TEST (RampNumbers, ARestoreIsOneStepForBlocksRunningBesideIt)
{
    // The gain's own state (unity, 0.5) and its macro's saved value (1.0, which would be ×2)
    // disagree on purpose: the plug-in's state is what a restore keeps until the macro moves.
    auto maker = makeTestProcessor();
    addGains (*maker, 1);
    setPluginParameter (*maker->getSlotInstance (0), 0, 0.5f);
    ASSERT_TRUE (maker->getMacroMappings().add (maker->getSlotUid (0), 1, "0"));
    juce::MemoryBlock state;
    maker->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("macroValues", "1");

    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! stop)
        {
            buffer.clear();
            p->processBlock (buffer, midi);
        }
    });
    int overwritten = 0;
    for (int round = 0; round < 20; ++round)
    {
        p->getHostParameters().macroParameter (1).setValueNotifyingHost (0.0f);
        juce::Thread::sleep (5);
        restoreXml (*p, xml->toString());
        juce::Thread::sleep (5);
        auto* gain = p->getSlotInstance (p->getNumSlots() - 1);
        overwritten += gain != nullptr && gain->getParameters()[0]->getValue() > 0.75f ? 1 : 0;
        while (p->getNumSlots() > 0)
            p->removeSlot (0);
    }
    stop = true;
    audio.join();
    EXPECT_EQ (overwritten, 0);
}
