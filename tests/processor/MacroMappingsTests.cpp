// Host macros ("宏 N") at the processor: a target learnt from the plug-in's own edit, heard
// when the macro moves (in this process and sandboxed), its range, and what a state holds
// or refuses.
#include "support/AllocationCounter.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

namespace
{
constexpr int touchParameter = 1; // the knob fixture moves its "Gain" when this is set

/** Learns the knob fixture's "Gain" for the macro, as a user turning its knob would. */
void learnKnob (VintaroAudioProcessor& p, int index, int macro)
{
    ASSERT_TRUE (p.learnMacro (index, macro));
    EXPECT_EQ (p.getLearningMacro (index), macro);
    pumpMessagesUntil ([] { return false; }, 400); // nobody reaches a plug-in's window sooner
    p.getSlotInstance (index)->getParameters()[touchParameter]->setValue (0.3f);
    // Blocks run meanwhile: a sandbox hears of the touch with them.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        processConstant (p, 64, 64, 0.0f, 0.0f);
        return p.getLearningMacro (index) == 0;
    }, 5000));
    pumpMessagesUntil ([] { return false; }, 150); // the target is looked up
}

/** The level 0.25 comes out at after one block (the knob's gain: 2 × its parameter). */
float levelAfterBlock (VintaroAudioProcessor& p)
{
    return processConstant (p, 64, 64, 0.25f, 0.25f).getSample (0, 63);
}

juce::String knobSlot (const juce::String& children)
{
    return "<ChainSlot slotUid=\"1\" pluginPath=\"" + TestPlugins::pluginFile ("VintaroTestKnob").getFullPathName()
         + "\" pluginName=\"Vintaro Test Knob\">" + children + "</ChainSlot>";
}
} // namespace

TEST (MacroMappings, ALearntParameterFollowsItsMacroOverItsRangeInTheNextBlock)
{
    for (const bool sandboxed : { false, true })
    {
        SCOPED_TRACE (sandboxed ? "sandboxed" : "in this process");
        auto p = makeTestProcessor();
        p->prepareToPlay (48000.0, 64);
        ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
        if (sandboxed)
            ASSERT_TRUE (p->setSlotSandboxed (0, true)) << p->getLastLoadError();
        learnKnob (*p, 0, 3);

        const auto targets = p->getMacroMappings().list (3);
        ASSERT_EQ (targets.size(), 1u);
        EXPECT_EQ (targets[0].parameterId, "0"); // the plug-in's own ID for "Gain"
        EXPECT_EQ (targets[0].parameterName, "Gain");
        EXPECT_TRUE (targets[0].found);
        EXPECT_TRUE (p->getMacroMappings().list (2).empty());

        // Learning moved nothing: the macro's old value is adopted, the knob stays where the user left it.
        levelAfterBlock (*p);
        EXPECT_NEAR (p->getSlotInstance (0)->getParameters()[0]->getValue(), 0.3f, 1.0e-6f);

        auto& macro = p->getHostParameters().macroParameter (3);
        // In this process the very next block; a sandbox hears a change with the next message,
        // and a block it misses on a loaded machine plays dry.
        const auto levelSettledAt = [&] (float expected)
        {
            float level = levelAfterBlock (*p);
            for (int b = 0; sandboxed && b < 50 && std::abs (level - expected) > 1.0e-4f; ++b)
            {
                pumpMessagesUntil ([] { return false; }, 5);
                level = levelAfterBlock (*p);
            }
            return level;
        };
        const auto heard = [&] (float value, float expected)
        {
            macro.setValueNotifyingHost (value);
            EXPECT_NEAR (levelSettledAt (expected), expected, 1.0e-4f) << "macro at " << value;
        };
        heard (0.25f, 0.125f);
        heard (1.0f, 0.5f);

        // Inverted and narrowed: the macro's 0..1 becomes 0.5..0.
        ASSERT_TRUE (p->getMacroMappings().setRange (p->getSlotUid (0), 3, "0", 0.5, 0.0));
        EXPECT_FALSE (p->getMacroMappings().setRange (p->getSlotUid (0), 3, "0", std::nan (""), 0.0));
        heard (0.0f, 0.25f);
        heard (1.0f, 0.0f);
        // A host's nonsense moves nothing; a value beyond the ends is the end.
        static_cast<juce::AudioProcessorParameter&> (macro).setValue (std::numeric_limits<float>::quiet_NaN());
        EXPECT_NEAR (levelSettledAt (0.0f), 0.0f, 1.0e-4f);
        heard (-3.0f, 0.25f);

        p->getMacroMappings().remove (p->getSlotUid (0), 3, "0");
        EXPECT_TRUE (p->getMacroMappings().list (3).empty());
        heard (0.5f, 0.25f); // no longer moved: the knob stays where the macro left it
    }
}

TEST (MacroMappings, LearnIgnoresParametersThatMoveByThemselvesAndEndsWithTheSlot)
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestMeter")));
    ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));

    // The meter shows its level through its controller all the time, as a user's touch would look.
    ASSERT_TRUE (p->learnMacro (0, 1));
    for (int b = 0; b < 40; ++b)
    {
        processConstant (*p, 64, 64, 0.5f, 0.5f);
        pumpMessagesUntil ([] { return false; }, 20);
    }
    EXPECT_EQ (p->getLearningMacro (0), 1);
    EXPECT_TRUE (p->getMacroMappings().list (1).empty());

    // Learning another slot ends the first; removing the slot ends that one.
    ASSERT_TRUE (p->learnMacro (1, 2));
    EXPECT_EQ (p->getLearningMacro (0), 0);
    p->removeSlot (1);
    EXPECT_EQ (p->getLearningMacro (0), 0);
    EXPECT_FALSE (p->learnMacro (5, 1));
    EXPECT_FALSE (p->learnMacro (0, 17));
    EXPECT_FALSE (p->getMacroMappings().add (p->getSlotUid (0), 0, "0")); // no "宏 0"
}

TEST (MacroMappings, StatesKeepTargetsAndRefuseWhatCannotBeOne)
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
    learnKnob (*p, 0, 5);
    ASSERT_TRUE (p->getMacroMappings().setRange (p->getSlotUid (0), 5, "0", 0.9, 0.1));
    p->getHostParameters().macroParameter (5).setValueNotifyingHost (0.4f);

    auto copy = makeTestProcessor();
    restoreXml (*copy, savedState (*p)->toString());
    pumpMessagesUntil ([] { return false; }, 150);
    auto targets = copy->getMacroMappings().list (5);
    ASSERT_EQ (targets.size(), 1u);
    EXPECT_FLOAT_EQ (targets[0].minValue, 0.9f);
    EXPECT_FLOAT_EQ (targets[0].maxValue, 0.1f);
    EXPECT_TRUE (targets[0].found);
    EXPECT_FLOAT_EQ (copy->getHostParameters().macroParameter (5).get(), 0.4f);
    // The restored plug-in keeps its own value until the macro moves.
    copy->prepareToPlay (48000.0, 64);
    levelAfterBlock (*copy);
    EXPECT_NEAR (copy->getSlotInstance (0)->getParameters()[0]->getValue(), 0.3f, 1.0e-6f);

    const auto target = [] (const juce::String& attributes) { return "<MacroTarget " + attributes + "/>"; };
    juce::String many;
    for (int i = 0; i < 5000; ++i)
        many << target ("macro=\"1\" parameter=\"p" + juce::String (i) + "\"");
    const struct
    {
        const char* what;
        juce::String children;
        int kept; // targets of macro 1
    } cases[] = {
        { "a parameter the plug-in does not have is kept, not found", target ("macro=\"1\" parameter=\"99\""), 1 },
        { "a range that is not a number", target ("macro=\"1\" parameter=\"0\" min=\"nan\"") + target ("macro=\"1\" parameter=\"0\" max=\"1e999999\""), 0 },
        { "no such macro or no parameter", target ("macro=\"0\" parameter=\"0\"") + target ("macro=\"17\" parameter=\"0\"") + target ("macro=\"1\""), 0 },
        { "the same target twice", target ("macro=\"1\" parameter=\"0\"") + target ("macro=\"1\" parameter=\"0\" min=\"1\""), 1 },
        { "thousands", many, MacroTarget::maxPerSlot },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto other = makeTestProcessor();
        restoreXml (*other, "<VintaroState instUid=\"1000000\" macroValues=\"0.5 nan 7 -1\">" + knobSlot (c.children) + "</VintaroState>");
        ASSERT_EQ (other->getNumSlots(), 1); // the rest of the state is there
        EXPECT_EQ ((int) other->getMacroMappings().list (1).size(), c.kept);
        EXPECT_TRUE (other->getMacroMappings().list (0).empty() && other->getMacroMappings().list (17).empty());
        EXPECT_FLOAT_EQ (other->getHostParameters().macroParameter (1).get(), 0.5f);
        EXPECT_FLOAT_EQ (other->getHostParameters().macroParameter (2).get(), 0.0f); // not a number: left as it was
        EXPECT_FLOAT_EQ (other->getHostParameters().macroParameter (3).get(), 1.0f);
        EXPECT_FLOAT_EQ (other->getHostParameters().macroParameter (4).get(), 0.0f);
    }
}

TEST (MacroMappings, APlaceholderKeepsItsTargetsAndARemovedSlotTakesThemAlong)
{
    auto p = makeTestProcessor();
    restoreXml (*p, "<VintaroState instUid=\"1000000\"><ChainSlot slotUid=\"4\" pluginPath=\"/nowhere/Gone.vst3\" pluginName=\"Gone\">"
                 "<MacroTarget macro=\"2\" parameter=\"7\" min=\"0.2\" max=\"0.6\"/></ChainSlot>" + knobSlot ("<MacroTarget macro=\"2\" parameter=\"0\"/>")
                 + "</VintaroState>");
    ASSERT_EQ (p->getNumSlots(), 2);
    ASSERT_TRUE (p->isSlotMissing (0));
    EXPECT_EQ (p->getMacroMappings().list (2).size(), 2u);

    const auto saved = savedState (*p);
    const auto* placeholder = saved->getChildByName ("ChainSlot");
    ASSERT_NE (placeholder, nullptr);
    const auto* kept = placeholder->getChildByName ("MacroTarget");
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getStringAttribute ("parameter"), "7");
    EXPECT_NEAR (kept->getDoubleAttribute ("max"), 0.6, 1.0e-6);

    p->removeSlot (1);
    const auto left = p->getMacroMappings().list (2);
    ASSERT_EQ (left.size(), 1u);
    EXPECT_EQ (left[0].parameterId, "7");
    EXPECT_FALSE (left[0].found);
}

TEST (MacroMappings, MovingTargetsAllocatesNothingOnTheAudioThread)
{
    auto p = makeTestProcessor();
    p->prepareToPlay (48000.0, 64);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (p->addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
        ASSERT_TRUE (p->getMacroMappings().add (p->getSlotUid (i), 1 + i % 2, "0"));
    }
    pumpMessagesUntil ([] { return false; }, 150);
    levelAfterBlock (*p); // the first block adopts
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    for (int b = 0; b < 64; ++b)
    {
        p->getHostParameters().macroParameter (1).setValueNotifyingHost ((float) b / 64.0f);
        p->getHostParameters().macroParameter (2).setValueNotifyingHost (1.0f - (float) b / 64.0f);
        block.clear();
        AllocationCounter counter;
        p->processBlock (block, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_NEAR (p->getSlotInstance (1)->getParameters()[0]->getValue(), 1.0f / 64.0f, 1.0e-6f);
}
