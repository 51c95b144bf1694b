// Macros and MIDI notes as a user meets them in the editor: "学习宏…" in the row menu, the
// hint while a learn waits, the targets panel with its range fields and remove button, the
// plug-in window's own learn button, and the hotkey menu's note items.
#include "plugin/common/UiText.h"
#include "support/EditorSession.h"
#include "support/KeyboardInput.h"
#include "support/PixelChecks.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using UiText::str;

namespace
{
class MacroTargetsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { session = std::make_unique<EditorSession>(); }
    void TearDown() override { session.reset(); }

    VintaroAudioProcessor& processor() { return session->processor(); }
    VintaroAudioProcessorEditor& editor() { return session->editor(); }

    /** Opens the row's menu (in the active window), points at "学习宏…" and returns the
        sub-menu's items. */
    juce::Array<juce::Component*> openLearnMenu (int rowIndex, const juce::String& screenshotName = {})
    {
        session->click (editor(), EditorSession::quietHeaderPoint (editor()));
        session->click (editor().getRow (rowIndex)->getMenuButton());
        const auto items = EditorSession::openMenuItems();
        if (items.size() != 4) // rename, sandbox, learn a macro, remove
            return {};
        return EditorSession::openSubmenuItems (*items[2], screenshotName);
    }

    /** The knob fixture turns its "Gain" as a user at its window would, until learnt says so. A
        learn first watches for 300 ms for parameters that move by themselves (meters), and on a
        loaded machine its timer ends that later: a turn that came too early counts as such a
        move, and the user turns the knob again. */
    bool touchKnobUntil (int index, const std::function<bool()>& learnt)
    {
        auto* gain = processor().getSlotInstance (index)->getParameters()[1];
        EditorSession::settle (400);
        gain->setValue (0.3f);
        if (pumpMessagesUntil (learnt, 3000))
            return true;
        gain->setValue (0.35f);
        return pumpMessagesUntil (learnt, 5000);
    }

    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (MacroTargetsPanelTest, AMacroIsLearntFromTheRowMenuAndItsTargetEditedAndRemovedInThePanel)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestKnob")));
    session->open();

    auto macros = openLearnMenu (0, "rack-row-menu-learn-macro");
    ASSERT_EQ (macros.size(), 17); // 宏 1 … 宏 16, "宏目标…"
    EditorSession::chooseMenuItem (*macros[3]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getLearningMacro (0) == 4; }));
    const auto hint = str (UiText::learningMacroHead) + "4" + str (UiText::learningMacroTail);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor().getStatusLabel().getText() == hint; }));

    ASSERT_TRUE (touchKnobUntil (0, [this] { return processor().getMacroMappings().list (4).size() == 1; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return editor().getStatusLabel().getText() != hint; }));

    macros = openLearnMenu (0);
    ASSERT_EQ (macros.size(), 17);
    EditorSession::chooseMenuItem (*macros[16]); // "宏目标…"
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getMacroPanel() != nullptr; }));
    auto& panel = *editor().getMacroPanel();
    EXPECT_EQ (panel.getMacro(), 4); // the macro this slot drives
    ASSERT_EQ (panel.getEntries().size(), 1u);
    EditorSession::settle (300);
    const auto shot = session->screenshot ("macro-targets-panel");
    EXPECT_EQ (panel.getWidth(), 560);
    EXPECT_EQ (panel.getHeight(), 400);
#if ! JUCE_WINDOWS
    // Wine's screen read-back may still show an earlier frame; the panel's state is asserted.
    if (DesktopInput::hasWindowManager())
    {
        // The panel's near-white face and its pink frame.
        const auto at = editor().getLocalArea (&panel, panel.getLocalBounds());
        EXPECT_LT (PixelChecks::distance (shot.getPixelAt (at.getX() + 40, at.getY() + 6), juce::Colour (0xFFFFF7FB)), 30);
        EXPECT_LT (PixelChecks::distance (shot.getPixelAt (at.getCentreX(), at.getY() + 1), juce::Colour (0xFFFF9EC4)), 90);
    }
#endif

    // The user types a new top of the range into the "最大" field.
    auto* row = panel.getRowComponent (0);
    ASSERT_NE (row, nullptr);
    juce::Label* maxField = nullptr;
    for (auto* child : row->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isEditable() && label->getText() == "100%")
            maxField = label;
    ASSERT_NE (maxField, nullptr);
    session->click (*maxField);
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (*maxField));
    ASSERT_TRUE (KeyboardInput::press ("4"));
    ASSERT_TRUE (KeyboardInput::press ("0"));
    ASSERT_TRUE (KeyboardInput::press ("Return"));
    EXPECT_TRUE (pumpMessagesUntil ([this] {
        const auto targets = processor().getMacroMappings().list (4);
        return targets.size() == 1 && std::abs (targets[0].maxValue - 0.4f) < 1.0e-6f;
    }));

    // "移除" takes the target away; the panel says how to get one.
    row = panel.getRowComponent (0);
    ASSERT_NE (row, nullptr);
    juce::Button* remove = nullptr;
    for (auto* child : row->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            remove = button;
    ASSERT_NE (remove, nullptr);
    session->click (*remove);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return processor().getMacroMappings().list (4).empty(); }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel.getEntries().empty(); }));
}

TEST_F (MacroTargetsPanelTest, APercentageIsReadAsTheUserMeantIt)
{
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] = { { "50%", 0.5 }, { " 25 ", 0.25 }, { "100", 1.0 }, { "140%", 1.0 }, { "-5", 0.0 }, { "", std::nullopt }, { "abc", std::nullopt }, { "1e9", std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ (MacroTargetsPanel::parsePercent (c.text), c.value) << c.text;
}

TEST_F (MacroTargetsPanelTest, APluginsWindowOffersToLearnAMacroFromItsOwnControls)
{
    SKIP_WITHOUT_DESKTOP();
    // The built Vintaro has an editor of its own: it is the hosted plug-in here.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TestPlugins::vintaroPluginFile().getFullPathName());
    ASSERT_FALSE (found.isEmpty());
    ASSERT_TRUE (processor().addPluginToChain (*found[0]));
    session->open();
    // A click on the row's name opens its window; on a busy desktop the first click may only
    // have made the editor's window active.
    for (int tries = 0; tries < 2 && editor().getPluginWindowContent() == nullptr; ++tries)
    {
        session->click (editor(), EditorSession::quietHeaderPoint (editor()));
        session->click (*editor().getRow (0), juce::Point<int> (60, 16));
        pumpMessagesUntil ([this] { return editor().getPluginWindowContent() != nullptr; }, 5000);
    }
    ASSERT_NE (editor().getPluginWindowContent(), nullptr);
    auto& content = *editor().getPluginWindowContent();
    EXPECT_EQ (content.getHeight(), PluginWindowContent::barHeight + editor().getHostedEditor()->getHeight());
    EXPECT_EQ (content.getLearnButton().getButtonText(), str (UiText::learnMacroMenu));

    // A menu of a window that is not active closes itself: the plug-in's window is made active
    // first (a click on its bar), and on a busy desktop that may take a second try.
    juce::Array<juce::Component*> macros;
    for (int tries = 0; tries < 3 && macros.isEmpty(); ++tries)
    {
        session->click (content.getHint());
        EditorSession::settle (300);
        session->click (content.getLearnButton());
        macros = EditorSession::openMenuItems ("plugin-window-learn-menu");
    }
    ASSERT_EQ (macros.size(), 16);
    EditorSession::chooseMenuItem (*macros[1]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getLearningMacro (0) == 2; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return content.getLearnButton().getButtonText() == str (UiText::cancelLearnItem); }));
    EXPECT_EQ (content.getHint().getText(), str (UiText::learningMacroHead) + "2" + str (UiText::learningMacroTail));
    EditorSession::grabComponent (content, "plugin-window-learning");

    session->click (content.getLearnButton()); // now it ends the learn
    EXPECT_TRUE (pumpMessagesUntil ([this] { return processor().getLearningMacro (0) == 0; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return content.getHint().getText().isEmpty(); }));
}

TEST_F (MacroTargetsPanelTest, TheHotkeyMenuLearnsANoteAndShowsIt)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    processor().setSlotFadeEnabled (0, true);
    processor().prepareToPlay (48000.0, 64);
    session->open();
    ASSERT_EQ (editor().getTargetSlotIndex(), 0);

    const auto openHotkeyMenu = [this] (const juce::String& name) {
        // Under Wine on a busy machine the window may not be active yet for the first click,
        // and a menu of an inactive window closes itself: a second try, as a user would.
        juce::Array<juce::Component*> items;
        for (int tries = 0; tries < 3 && items.isEmpty(); ++tries)
        {
            session->click (editor(), EditorSession::quietHeaderPoint (editor()));
            EditorSession::settle (300);
            session->click (editor().getStartButton(), {}, true);
            items = EditorSession::openMenuItems (name);
        }
        return items;
    };
    auto items = openHotkeyMenu ({});
    ASSERT_EQ (items.size(), 9);
    EditorSession::chooseMenuItem (*items[4]); // "学习 MIDI 音符…"
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().isLearningNote (0); }));
    EXPECT_TRUE (pumpMessagesUntil ([this] { return editor().getStatusLabel().getText() == str (UiText::learningNote); }));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 80), 0);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processor().processBlock (block, midi);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return editor().getStatusLabel().getText() != str (UiText::learningNote); }));

    items = openHotkeyMenu ("rack-hotkey-menu-note");
    ASSERT_EQ (items.size(), 9);
    EditorSession::chooseMenuItem (*items[7]); // "按住时生效"
    EXPECT_TRUE (pumpMessagesUntil ([this] { return processor().getNoteTrigger (0).momentary; }));
    EXPECT_EQ (processor().getNoteTrigger (0).describe(), str (u8"E3 / 通道 2"));
}
