// The chain rack as a user works it: rows dragged, renamed, switched, removed; the hosted
// plug-in's window; arming and running a ramp from the card and from a captured hotkey.
#include "plugin/common/CjkTypeface.h"
#include "plugin/common/UiText.h"
#include "plugin/sandbox/ProcessIdentity.h"
#include "support/EditorSession.h"
#include "support/KeyboardInput.h"
#include "support/PixelChecks.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
// A killed sandbox is noticed within a watchdog tick here; under Wine on a loaded machine the
// process object can take several seconds to report the end.
constexpr int crashNoticeMs = 15000;

class ChainRackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* name : { "PluginCache.xml", "SlotNames.xml", "RampBindings.xml" })
            ScanSettings::getFile (name).deleteFile();
        session = std::make_unique<EditorSession>();
    }

    void TearDown() override { session.reset(); }

    VintaroAudioProcessor& processor() { return session->processor(); }
    VintaroAudioProcessorEditor& editor() { return session->editor(); }
    ChainSlotRowComponent& row (int i) { return *editor().getRow (i); }
    /** A row's place in the editor (rows lie in the rack's scrolling view). */
    juce::Rectangle<int> inEditor (ChainSlotRowComponent& r) { return editor().getLocalArea (&r, r.getLocalBounds()); }
    bool inView (int i)
    {
        auto* r = editor().getRow (i);
        return r != nullptr && editor().getRackView().getViewArea().contains (r->getBounds());
    }

    /** Markers 1, 2, 3, … named A, B, C, …: from silence the chain reads its order. */
    void addMarkers (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestMarker")));
            const int slot = processor().getNumSlots() - 1;
            setPluginParameter (*processor().getSlotInstance (slot), 0, (float) (i + 1) / 9.0f);
            processor().setSlotDisplayName (slot, juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        }
    }

    juce::String names()
    {
        juce::String text;
        for (int i = 0; i < processor().getNumSlots(); ++i)
            text << processor().getSlotDisplayName (i);
        return text;
    }

    /** Runs this much audio in blocks, as a host's audio thread would, while the editor's
        timers run too. */
    float runAudio (int milliseconds, float input = 1.0f)
    {
        float last = 0.0f;
        for (int done = 0; done < milliseconds * 48; done += 256)
        {
            last = processConstant (processor(), 256, 256, input, input).getSample (0, 255);
            EditorSession::settle (4);
        }
        return last;
    }

    /** The built Vintaro, which has an editor of its own, as a plug-in to host. */
    static juce::PluginDescription describeVintaro()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, TestPlugins::vintaroPluginFile().getFullPathName());
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    /** Opens the row's menu in the active editor window, runs meanwhile while it is open, then
        chooses the item. */
    void chooseFromRowMenuAfter (int rowIndex, int item, size_t expectedItems, const std::function<void()>& meanwhile)
    {
        session->click (editor(), EditorSession::quietHeaderPoint (editor()));
        session->click (row (rowIndex).getMenuButton());
        const auto items = EditorSession::openMenuItems();
        ASSERT_EQ ((size_t) items.size(), expectedItems);
        meanwhile();
        EditorSession::settle (200); // the rack follows the new chain under the open menu
        ASSERT_FALSE (EditorSession::openMenuItems().isEmpty()) << "the menu closed when the chain changed";
        EditorSession::chooseMenuItem (*items[item]);
        EditorSession::settle (300);
    }

    void removeAllSlots()
    {
        while (processor().getNumSlots() > 0)
            processor().removeSlot (0);
    }

    /** A marker named name, put first. */
    void insertFirst (const juce::String& name)
    {
        ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestMarker")));
        const int last = processor().getNumSlots() - 1;
        processor().setSlotDisplayName (last, name);
        processor().moveSlot (last, 0);
    }

    /** Drags a row by dy screen pixels and waits until the release has arrived: on a loaded
        machine the drag's events come later than any fixed time. */
    void dragRow (int index, int dy)
    {
        auto& r = row (index);
        // Pressed as a click is: on the active window, once the pointer is on it and not on
        // whatever a loaded desktop still has in front.
        EditorSession::makeActive (r);
        const auto from = EditorSession::aimAt (r, { 100, 16 });
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor() * (float) r.getPeer()->getPlatformScaleFactor();
        const auto to = from + juce::Point<int> (0, dy);
        DesktopInput::drag (from, to);
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return (mouse.getScreenPosition() * scale).getDistanceFrom (to.toFloat()) < 2.0f && ! mouse.isDragging(); }, 5000));
        EditorSession::settle (300);
    }

    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (ChainRackTest, RowsAreDraggedWithTheRoundingRuleAndClickedOnTheirParts)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (3);
    session->open();
    ASSERT_EQ (editor().getNumRows(), 3);
    EXPECT_EQ (inEditor (row (0)), juce::Rectangle<int> (30, 64, 196, 32));
    EXPECT_EQ (row (0).getNameLabel().getBounds(), juce::Rectangle<int> (26, 2, 120, 28));
    EXPECT_EQ (row (0).getFadeButton().getBounds(), juce::Rectangle<int> (148, 5, 22, 22));
    EXPECT_EQ (row (0).getMenuButton().getBounds(), juce::Rectangle<int> (172, 6, 20, 20));

    dragRow (0, 15); // less than half a row: springs back
    EXPECT_EQ (names(), "ABC");
    EXPECT_EQ (inEditor (row (0)).getY(), 64);
    dragRow (0, 47); // 47 / 32 rounds to one place
    EXPECT_EQ (names(), "BAC");
    EXPECT_FLOAT_EQ (processConstant (processor(), 16, 16, 0.0f, 0.0f).getSample (0, 15), 213.0f);
    dragRow (2, -100); // above the rack: first
    EXPECT_EQ (names(), "CBA");

    // A click on the power square switches the slot off; a click on a placeholder's does nothing.
    session->click (row (0), juce::Point<int> (14, 16));
    EXPECT_FALSE (processor().isSlotEnabled (0));
    EXPECT_FALSE (row (0).isSlotEnabled());
    DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
    const auto shot = session->screenshot ("rack-disabled-slot");
    EXPECT_LT (PixelChecks::differenceFromReference (shot, "rack-disabled-slot", editor().getRackArea()), 10.0);
}

TEST_F (ChainRackTest, RenamingRefusesBlankNamesAndTheMenuRemovesSlots)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (2);
    session->open();
    row (1).startRenaming();
    ASSERT_TRUE (row (1).isRenaming());
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (row (1)));
    DesktopInput::typeText ("   ");
    KeyboardInput::press ("Return");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! row (1).isRenaming(); }));
    EXPECT_EQ (processor().getSlotDisplayName (1), "B");

    row (1).startRenaming();
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (row (1)));
    DesktopInput::typeText ("Lead");
    KeyboardInput::press ("Return");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotDisplayName (1) == "Lead"; }))
        << "named \"" << processor().getSlotDisplayName (1) << "\", still renaming: " << row (1).isRenaming();
    EXPECT_EQ (row (1).getNameLabel().getText(), "Lead");
    EXPECT_EQ (editor().getTargetBox().getItemText (1), "Lead");

    // Escape leaves the name alone.
    row (0).startRenaming();
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (row (0)));
    DesktopInput::typeText ("Gone");
    KeyboardInput::press ("Escape");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! row (0).isRenaming(); }));
    EXPECT_EQ (processor().getSlotDisplayName (0), "A");

    // "▼" opens the menu; "移除" takes the slot out at once.
    session->click (editor(), EditorSession::quietHeaderPoint (editor()));
    session->click (row (0).getMenuButton());
    const auto items = EditorSession::openMenuItems ("rack-row-menu");
    ASSERT_EQ (items.size(), 4); // rename, run in its own process, learn a macro, remove
    EditorSession::chooseMenuItem (*items[3]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getNumSlots() == 1; }));
    EXPECT_EQ (names(), "Lead");
    EXPECT_EQ (editor().getNumRows(), 1);
}

TEST_F (ChainRackTest, APluginsWindowOpensAfterAnAddAndStaysWithItsSlot)
{
    SKIP_WITHOUT_DESKTOP();
    // The built Vintaro has an editor of its own: it is the hosted plug-in here.
    const auto vintaro = describeVintaro();
    ASSERT_EQ (vintaro.name, VintaroAudioProcessor::pluginName);
    addMarkers (1);
    session->open();
    ASSERT_TRUE (processor().addPluginToChain (vintaro));
    editor().showLoadResult (true, vintaro.name);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getEditorWindow() != nullptr; }, 3000));
    EXPECT_EQ (editor().getOpenEditorSlot(), 1);
    EXPECT_TRUE (row (1).isEditorOpen());
    EXPECT_EQ (editor().getEditorWindow()->getX(), editor().getScreenBounds().getRight() + 10);
    session->screenshot ("rack-editor-open");

    // Moving the slot above keeps the window with its plug-in; removing it too.
    editor().getRow (0)->onMoveRequested (0, 1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getOpenEditorSlot() == 0; }));
    EXPECT_NE (editor().getEditorWindow(), nullptr);
    editor().getRow (0)->onMoveRequested (0, 1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getOpenEditorSlot() == 1; }));
    session->click (row (0).getMenuButton());
    auto items = EditorSession::openMenuItems();
    ASSERT_EQ (items.size(), 4);
    EditorSession::chooseMenuItem (*items[3]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getNumSlots() == 1; }));
    EXPECT_EQ (editor().getOpenEditorSlot(), 0);
    EXPECT_NE (editor().getEditorWindow(), nullptr);
    EXPECT_TRUE (row (0).isEditorOpen());
    addMarkers (1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNumRows() == 2; }));

    // Clicking its row again closes it; a slot without an editor is only marked open.
    session->click (row (0), juce::Point<int> (60, 16));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getEditorWindow() == nullptr; }));
    EXPECT_EQ (editor().getOpenEditorSlot(), -1);
    session->click (row (1), juce::Point<int> (60, 16));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getOpenEditorSlot() == 1; }));
    EXPECT_EQ (editor().getEditorWindow(), nullptr);

    // The host closing the editor takes the window down first, then the plug-in's editor.
    session->click (row (0), juce::Point<int> (60, 16));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getEditorWindow() != nullptr; }));
    juce::Component::SafePointer<juce::Component> hosted (editor().getHostedEditor());
    session->close();
    EXPECT_EQ (hosted, nullptr);
    EXPECT_EQ (processor().getSlotInstance (0)->getActiveEditor(), nullptr);
}

TEST_F (ChainRackTest, AddingAndSwitchingOffAtOnceOpensNoWindow)
{
    addMarkers (1);
    session->open();
    editor().showLoadResult (true, "A");
    editor().getRow (0)->onEnabledChanged (0, false);
    EditorSession::settle (400);
    EXPECT_EQ (editor().getOpenEditorSlot(), -1);
}

TEST_F (ChainRackTest, AnArmedRampRunsFromTheCardAndTheRowShowsItAudible)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (2);
    processor().setSlotFadeInMs (1, 400);
    session->open();
    EXPECT_FALSE (editor().getStartButton().isEnabled());

    // Arming the second slot makes it the target and enables the card.
    session->click (row (1).getFadeButton());
    EXPECT_TRUE (processor().isSlotFadeEnabled (1));
    EXPECT_EQ (editor().getTargetSlotIndex(), 1);
    EXPECT_TRUE (editor().getStartButton().isEnabled());
    EXPECT_EQ (editor().getFadeInSlider().getValue(), 400.0);
    EXPECT_FALSE (row (1).isRampActive());

    session->click (editor().getStartButton());
    runAudio (150);
    const double midway = editor().getWetDryKnob().getValue();
    EXPECT_GT (midway, 5.0);
    EXPECT_LT (midway, 95.0);
    EXPECT_TRUE (row (1).isRampActive());
    EXPECT_TRUE (editor().getStartButton().getToggleState());
    session->screenshot ("rack-ramp-running");
    runAudio (500);
    EXPECT_NEAR (editor().getWetDryKnob().getValue(), 100.0, 0.1);

    session->click (editor().getStopButton());
    runAudio (2300); // the default fade-out is 2000 ms
    EXPECT_NEAR (editor().getWetDryKnob().getValue(), 0.0, 0.1);
    EXPECT_FALSE (row (1).isRampActive());
}

TEST_F (ChainRackTest, ACapturedHotkeyStartsTheRampAndARefusedOneKeepsTheOld)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (1);
    processor().setSlotFadeEnabled (0, true);
    processor().setSlotFadeInMs (0, 0);
    session->open();
    ASSERT_EQ (editor().getTargetSlotIndex(), 0);

    // A right click on the start button offers to record its hotkey (in the active window:
    // a menu of an inactive one closes itself).
    session->click (editor(), EditorSession::quietHeaderPoint (editor()));
    session->click (editor().getStartButton(), {}, true);
    const auto items = EditorSession::openMenuItems ("rack-hotkey-menu");
    // The heading, "录制快捷键...", "重置快捷键", "当前：未设置", then the MIDI note's five.
    ASSERT_EQ (items.size(), 9);
    EditorSession::chooseMenuItem (*items[1]);
    auto* capture = editor().getHotkeyCapture();
    ASSERT_NE (capture, nullptr);
    EditorSession::grabComponent (*capture, "rack-hotkey-capture");
    capture->keyPressed (juce::KeyPress (juce::KeyPress::createFromDescription ("ctrl").getKeyCode()));
    EXPECT_EQ (capture->getHint(), str (HotkeyCaptureComponent::refusedHint));
   #if JUCE_WINDOWS
    // Wine hands a window the key of an injected combination without its modifiers; the
    // panel gets the press as Windows itself would deliver it.
    capture->keyPressed (juce::KeyPress (juce::KeyPress::F5Key, juce::ModifierKeys::ctrlModifier, 0));
   #else
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (*capture));
    KeyboardInput::press ("ctrl+F5");
   #endif
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getHotkeyCapture() == nullptr; }));
    EXPECT_EQ (processor().getSlotStartHotkey (0).getDisplayText(), "Ctrl + F5");
    EXPECT_EQ (editor().getStartButton().getButtonText(), str (u8"启动效果") + "  (Ctrl + F5)");

    // The key pressed anywhere on the desktop brings the effect in.
    EXPECT_FLOAT_EQ (processConstant (processor(), 16, 16, 0.0f, 0.0f).getSample (0, 15), 0.0f);
    KeyboardInput::press ("ctrl+F5");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().isSlotRampEngaged (0); }));
    runAudio (50, 0.0f);
    EXPECT_FLOAT_EQ (processConstant (processor(), 16, 16, 0.0f, 0.0f).getSample (0, 15), 1.0f);

    // A combination another program holds is refused with its text; Ctrl+F5 stays.
    KeyboardInput::ForeignHotkey held ("ctrl+shift+F7");
    ASSERT_TRUE (held.holds());
    editor().beginHotkeyCapture (true, 0);
    ASSERT_NE (editor().getHotkeyCapture(), nullptr);
    // The other program's grab takes the real key: the panel is handed the press directly.
    editor().getHotkeyCapture()->keyPressed (juce::KeyPress (juce::KeyPress::F7Key, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! EditorSession::openAlerts().isEmpty(); }));
    EXPECT_EQ (EditorSession::openAlerts()[0]->getName(), str (u8"快捷键注册失败"));
    auto* refusal = EditorSession::openAlerts()[0];
    ASSERT_EQ (refusal->getNumButtons(), 1);
    EXPECT_NE (PixelChecks::findButton (*refusal, str (UiText::noticeOk)), nullptr); // not the framework's "OK"
    EXPECT_EQ (processor().getSlotStartHotkey (0).getDisplayText(), "Ctrl + F5");
}

TEST_F (ChainRackTest, APlaceholderRowIsDrawnRedAndCannotBeSwitched)
{
    const auto gone = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("gone/Gone.vst3");
    const auto state = stateBlock ("<VintaroState><ChainSlot pluginPath=\"" + gone.getFullPathName() + "\" pluginName=\"Gone\"/></VintaroState>");
    processor().setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (processor().isSlotMissing (0));
    processor().clearMissingReport();
    addMarkers (0);
    session->open();
    auto& missing = row (0);
    EXPECT_TRUE (missing.isMissing());
    EXPECT_FALSE (missing.getFadeButton().isEnabled());
    EXPECT_EQ (missing.getNameLabel().getWidth(), 70);
    const bool before = processor().isSlotEnabled (0);
    if (DesktopInput::isAvailable() && DesktopInput::hasWindowManager())
    {
        session->click (missing, juce::Point<int> (14, 16));
        EXPECT_EQ (processor().isSlotEnabled (0), before);
        DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
        const auto shot = session->screenshot ("rack-missing-placeholder");
        EXPECT_LT (PixelChecks::differenceFromReference (shot, "rack-missing-placeholder", editor().getRackArea()), 10.0);
        const auto r = inEditor (missing);
        EXPECT_TRUE (PixelChecks::distance (shot.getPixelAt (r.getX() + 3, r.getCentreY()), juce::Colour (0xFFE05555)) < 90);
    }
}

TEST_F (ChainRackTest, ASlotMovesIntoItsOwnProcessFromTheMenuShowsItsCrashAndReloads)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    setPluginParameter (*processor().getSlotInstance (0), 0, 0.8f);
    processor().setNonRealtime (true); // every block waits for its answer: the gains below do not depend on timing
    session->open();

    session->click (row (0).getMenuButton());
    auto items = EditorSession::openMenuItems ("rack-row-menu-sandbox");
    ASSERT_EQ (items.size(), 4);
    EditorSession::chooseMenuItem (*items[1]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotSandbox (0) != nullptr; }, 10000));
    EXPECT_NEAR (runAudio (20, 0.1f) / 0.1f, 1.6f, 1.0e-4f);

    // The sandbox dies: the row turns into a placeholder with its own text; the slot plays dry.
    ASSERT_TRUE (ProcessIdentity::terminate (processor().getSlotSandbox (0)->getSandboxProcessId()));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (0).isCrashed(); }, crashNoticeMs));
    EXPECT_FALSE (row (0).getFadeButton().isEnabled());
    EXPECT_NEAR (runAudio (20, 0.1f) / 0.1f, 1.0f, 1.0e-4f);
    if (DesktopInput::hasWindowManager())
    {
        DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
        const auto shot = session->screenshot ("rack-sandbox-crashed");
#if ! JUCE_WINDOWS
        // Wine's screen read-back still shows a frame from before the menu here (the row's
        // state is asserted above); the pixels are checked in the Linux build.
        const auto r = inEditor (row (0));
        EXPECT_TRUE (PixelChecks::distance (shot.getPixelAt (r.getX() + 3, r.getCentreY()), juce::Colour (0xFFE05555)) < 90);
#endif
    }

    session->click (row (0).getMenuButton());
    items = EditorSession::openMenuItems ("rack-row-menu-crashed");
    ASSERT_EQ (items.size(), 5); // rename, back into the host, reload, learn a macro, remove
    EditorSession::chooseMenuItem (*items[2]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! row (0).isCrashed(); }, 10000));
    EXPECT_TRUE (row (0).getFadeButton().isEnabled());
    EXPECT_NEAR (runAudio (20, 0.1f) / 0.1f, 1.6f, 1.0e-4f);
}

TEST_F (ChainRackTest, ASandboxThatCannotKeepUpSaysSoInItsRowUntilItDoes)
{
    SKIP_WITHOUT_DESKTOP();
    // 30 ms a block against blocks of a few milliseconds: every answer comes too late.
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestSlowBlocks")));
    auto& plugin = *processor().getSlotInstance (0);
    setPluginParameter (plugin, 0, 0.75f);
    setPluginParameter (plugin, 1, 0.001f);
    setPluginParameter (plugin, 2, 0.03f);
    ASSERT_TRUE (processor().setSlotSandboxed (0, true)) << processor().getLastLoadError();
    session->open();

    runAudio (1500);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (0).isTooSlow(); }, 5000));
    EXPECT_FALSE (row (0).isCrashed());
    EXPECT_TRUE (row (0).getFadeButton().isEnabled()); // it still runs: the user may switch it
    // So does its power square.
    session->click (row (0), juce::Point<int> (14, 16));
    EXPECT_FALSE (processor().isSlotEnabled (0));
    EXPECT_FALSE (row (0).isSlotEnabled());
    session->click (row (0), juce::Point<int> (14, 16));
    EXPECT_TRUE (processor().isSlotEnabled (0));
    if (DesktopInput::hasWindowManager())
    {
        DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
        const auto shot = session->screenshot ("rack-sandbox-too-slow");
#if ! JUCE_WINDOWS
        // Wine's screen read-back may still show an earlier frame; the row's state is asserted above.
        const auto r = editor().getLocalArea (&row (0), row (0).getLocalBounds());
        EXPECT_TRUE (PixelChecks::distance (shot.getPixelAt (r.getX() + 3, r.getCentreY()), juce::Colour (0xFFE05555)) < 90);
        const auto text = editor().getLocalArea (&row (0), row (0).getPlaceholderTextArea());
        EXPECT_GT (PixelChecks::countInkColumns (shot, text), 12); // "处理太慢" as glyphs
#endif
    }

    // The plug-in speeds up: once it keeps up for a while the row is an ordinary one again.
    setPluginParameter (*processor().getSlotInstance (0), 2, 0.0f);
    runAudio (2500);
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! row (0).isTooSlow(); }, 5000));
}

TEST_F (ChainRackTest, ASandboxStillStartingSaysSoInItsRowUntilItIsReady)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestSlowRestore")));
    auto& plugin = *processor().getSlotInstance (0);
    setPluginParameter (plugin, 0, 0.8f);
    setPluginParameter (plugin, 2, 4.0f); // its state takes 4 s to restore: longer than the window waits
    session->open();
    ASSERT_TRUE (processor().setSlotSandboxed (0, true)) << processor().getLastLoadError();

    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (0).isLoading(); }, 2000));
    EXPECT_FALSE (row (0).isCrashed());
    if (DesktopInput::hasWindowManager())
    {
        DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
        const auto shot = session->screenshot ("rack-sandbox-loading");
#if ! JUCE_WINDOWS
        // Wine's screen read-back may still show an earlier frame; the row's state is asserted above.
        const auto text = editor().getLocalArea (&row (0), row (0).getPlaceholderTextArea());
        EXPECT_GT (PixelChecks::countInkColumns (shot, text), 12); // "加载中…" as glyphs
#endif
    }

    // Ready, the row is an ordinary one again and the sandbox plays.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return ! row (0).isLoading(); }, 20000));
    EXPECT_NE (processor().getSlotSandbox (0), nullptr);
    EXPECT_NEAR (runAudio (20, 0.1f) / 0.1f, 1.6f, 1.0e-4f);
}

TEST_F (ChainRackTest, EachRowShowsItsLatencyAndItsShareOfTheBlockPeriodInFullInItsTooltip)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestLatency"))); // 100 samples
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestSlowBlocks")));
    auto& slow = *processor().getSlotInstance (1);
    setPluginParameter (slow, 1, 0.001f);
    setPluginParameter (slow, 2, 0.002f); // 2 ms in every block of 256 samples
    session->open();

    runAudio (1000);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (1).getLoadText().isNotEmpty(); }, 3000));
    const double rate = processor().getChainSampleRate();
    const auto ms = juce::String (100 * 1000.0 / rate, 1);
    EXPECT_EQ (row (0).getLatencyText(), ms + " ms");
    EXPECT_TRUE (row (1).getLatencyText().isEmpty()); // no latency, no figure
    const double periodMs = 256 * 1000.0 / rate;
    EXPECT_GE (row (1).getLoadText().getDoubleValue(), 100.0 * 2.0 / periodMs - 1.0) << row (1).getLoadText();
    EXPECT_TRUE (row (1).getLoadText().endsWith ("%"));
    EXPECT_TRUE (row (0).getTooltip().startsWith (str (u8"延迟：100 采样（") + ms + str (u8" ms）\n处理：每块 "))) << row (0).getTooltip();
    EXPECT_TRUE (row (1).getTooltip().contains (str (u8"，占块时长 "))) << row (1).getTooltip();

    if (DesktopInput::hasWindowManager())
    {
        DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
        const auto shot = session->screenshot ("rack-slot-figures");
#if ! JUCE_WINDOWS
        // Wine's screen read-back may still show an earlier frame; the texts are asserted above.
        for (int i : { 0, 1 })
        {
            auto area = editor().getLocalArea (&row (i), row (i).getFiguresArea());
            const auto top = area.removeFromTop (area.getHeight() / 2);
            const int latencyInk = PixelChecks::countInkColumns (shot, top);
            if (i == 0)
                EXPECT_GT (latencyInk, 12); // "2.1 ms"
            else
                EXPECT_EQ (latencyInk, 0);
            EXPECT_GT (PixelChecks::countInkColumns (shot, area), 6) << i;
        }
#endif
    }
}

TEST_F (ChainRackTest, AnArmedRowShowsItsHostParameterNumberAndItsMenuSwapsIt)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (2);
    processor().setSlotFadeEnabled (0, true);
    processor().setSlotFadeEnabled (1, true);
    session->open();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (0).getRampNumber() == 1 && row (1).getRampNumber() == 2; }));

    session->click (row (0).getMenuButton());
    const auto items = EditorSession::openMenuItems();
    ASSERT_EQ (items.size(), 5); // rename, sandbox, host parameter, learn a macro, remove
    const auto numbers = EditorSession::openSubmenuItems (*items[2], "rack-row-menu-ramp-number");
    ASSERT_EQ (numbers.size(), 16);
    EditorSession::chooseMenuItem (*numbers[1]); // "渐变 2（B）": taken, so the two swap
    EXPECT_TRUE (pumpMessagesUntil ([this] { return row (0).getRampNumber() == 2 && row (1).getRampNumber() == 1; }, 3000));
    EXPECT_EQ (processor().getSlotRampNumber (0), 2);

    if (DesktopInput::hasWindowManager())
    {
        DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, 620 })); // nothing hovered
        const auto shot = session->screenshot ("rack-ramp-numbers");
#if ! JUCE_WINDOWS
        // Wine's screen read-back may still show an earlier frame; the numbers are asserted above.
        const auto button = editor().getLocalArea (&row (0), row (0).getFadeButton().getBounds());
        const juce::Rectangle<int> corner (button.getRight() - 7, button.getY() - 2, 10, 10);
        EXPECT_GT (PixelChecks::countInkColumns (shot, corner), 2); // the small "2"
#endif
    }
}

TEST_F (ChainRackTest, ASandboxedPluginsEditorOpensAsAWindowOfItsSandbox)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (describeVintaro()));
    ASSERT_TRUE (processor().setSlotSandboxed (0, true)) << processor().getLastLoadError();
    session->open();
    const juce::String title (VintaroAudioProcessor::pluginName);
    const int before = DesktopInput::countWindowsTitled (title);

    // A click on the row's name: the window comes from the sandbox process, not from this one.
    session->click (row (0), juce::Point<int> (60, 16));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return DesktopInput::countWindowsTitled (title) == before + 1; }, 10000));
    EXPECT_TRUE (row (0).isEditorOpen());
    EXPECT_EQ (editor().getEditorWindow(), nullptr);

    session->click (row (0), juce::Point<int> (60, 16));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return DesktopInput::countWindowsTitled (title) == before; }, 10000));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! row (0).isEditorOpen(); }, 3000));
}

TEST_F (ChainRackTest, ARowMenuChoiceGoesToItsOwnSlotWhenTheChainChangedUnderTheOpenMenu)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    constexpr int removeItem = 3, sandboxItem = 1;
    struct Case
    {
        const char* what;
        int row, item;
        std::function<void()> change;
        const char* namesAfter;
    };
    const Case cases[] = {
        { "the slot above was removed", 1, removeItem, [this] { processor().removeSlot (0); }, "C" },
        { "a slot was put above", 1, removeItem, [this] { insertFirst ("D"); }, "DAC" },
        { "its own slot was removed", 0, removeItem, [this] { processor().removeSlot (0); }, "BC" },
        { "a slot was put above (sandbox)", 1, sandboxItem, [this] { insertFirst ("D"); }, "DABC" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeAllSlots();
        addMarkers (3);
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNumRows() == 3; }));
        const int chosenUid = processor().getSlotUid (c.row);

        ASSERT_NO_FATAL_FAILURE (chooseFromRowMenuAfter (c.row, c.item, 4, c.change));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return names() == c.namesAfter; }, 10000)) << names();
        for (int i = 0; i < processor().getNumSlots(); ++i)
            EXPECT_EQ (processor().isSlotSandboxChosen (i), c.item == sandboxItem && processor().getSlotUid (i) == chosenUid) << i;
    }

    // "重命名" opens the name of the row its slot has now, ready for typing.
    removeAllSlots();
    addMarkers (3);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNumRows() == 3; }));
    ASSERT_NO_FATAL_FAILURE (chooseFromRowMenuAfter (1, 0, 4, [this] { processor().removeSlot (0); }));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNumRows() == 2 && row (0).isRenaming(); }));
    EXPECT_FALSE (row (1).isRenaming());
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (row (0)));
    DesktopInput::typeText ("Lead");
    KeyboardInput::press ("Return");
    EXPECT_TRUE (pumpMessagesUntil ([this] { return names() == "LeadC"; })) << names();
    removeAllSlots();
}

TEST_F (ChainRackTest, ReloadFromTheRowMenuReachesTheCrashedSlotAfterTheSlotAboveWasRemoved)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (3);
    ASSERT_TRUE (processor().setSlotSandboxed (1, true)) << processor().getLastLoadError();
    const int crashedUid = processor().getSlotUid (1);
    session->open();
    ASSERT_TRUE (ProcessIdentity::terminate (processor().getSlotSandbox (1)->getSandboxProcessId()));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (1).isCrashed(); }, crashNoticeMs));

    constexpr int reloadItem = 2; // rename, back into the host, reload, learn a macro, remove
    ASSERT_NO_FATAL_FAILURE (chooseFromRowMenuAfter (1, reloadItem, 5, [this] { processor().removeSlot (0); }));
    ASSERT_EQ (names(), "BC");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! processor().isSlotCrashed (processor().findSlotByUid (crashedUid)); }, 10000));
    EXPECT_NE (processor().getSlotSandbox (0), nullptr);
    EXPECT_EQ (processor().getSlotSandbox (1), nullptr);
}

namespace
{
/** A pointer event at a point of the row, as the framework hands it over while the left
    button is held. */
juce::MouseEvent pointerAt (ChainSlotRowComponent& r, juce::Point<int> local, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local.toFloat(),
                             juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &r, &r, now,
                             local.toFloat(), now, 1, dragged);
}
} // namespace

TEST_F (ChainRackTest, ALongChainScrollsInTheRackWhileTheEditorFitsTheScreen)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (20);
    session->open();
    // A 1080-line screen less its taskbar; the twenty rows alone would make the editor 1124 high.
    editor().setScreenHeightForTests (1040);
    const int height = 1040 - VintaroAudioProcessorEditor::hostFrameAllowance;
    ASSERT_EQ (editor().getHeight(), height);
    auto& rack = editor().getRackView();
    ASSERT_TRUE (rack.canScroll());
    EXPECT_TRUE (rack.getVerticalScrollBar().isVisible());
    // The rack gives up what the screen lacks; the ramp card, the footer and the scene strip
    // keep their sizes.
    const int natural = VintaroAudioProcessorEditor::sizeForSlots (20).getHeight();
    EXPECT_EQ (editor().getRackArea().getHeight(), VintaroAudioProcessorEditor::rackBandHeight (20) - (natural - height));
    EXPECT_EQ (editor().getRampCardArea().getBottom(), height - 20 - SceneStrip::stripHeight);
    auto* mono = PixelChecks::findButton (editor(), str (UiText::monoOff));
    ASSERT_NE (mono, nullptr);
    EXPECT_LE (mono->getBottom(), height - 30);
    EXPECT_EQ (row (0).getWidth(), 196); // the scroll bar lies in the card's margin
    const auto barInEditor = editor().getLocalArea (&rack.getVerticalScrollBar(), rack.getVerticalScrollBar().getLocalBounds());
    EXPECT_TRUE (editor().getRackArea().reduced (1).contains (barInEditor));
    EXPECT_GE (barInEditor.getX(), inEditor (row (0)).getRight());

    // The wheel scrolls the rack.
    ASSERT_TRUE (inView (0));
    DesktopInput::wheel (EditorSession::physicalScreenPoint (row (1), { 60, 16 }), -1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return rack.getViewPositionY() > 0; }));
    EXPECT_FALSE (inView (0));
    DesktopInput::moveTo (EditorSession::physicalScreenPoint (editor(), { 300, height - 40 })); // nothing hovered
    // The scroll bar's thumb, pink, near the top of its track. Wine's read-back of a window can
    // lag its painting on a busy machine: the picture is taken again until the thumb is in it,
    // for a few seconds at most.
    const auto bar = editor().getLocalArea (&rack.getVerticalScrollBar(), rack.getVerticalScrollBar().getLocalBounds());
    const auto thumbPoint = juce::Point<int> (bar.getCentreX(), bar.getY() + bar.getHeight() / 4);
    juce::Image shot;
    pumpMessagesUntil ([&] {
        shot = session->screenshot ("rack-scrolled");
        return PixelChecks::isPinkish (shot.getPixelAt (thumbPoint.x, thumbPoint.y));
    }, 5000);
    EXPECT_TRUE (PixelChecks::isPinkish (shot.getPixelAt (thumbPoint.x, thumbPoint.y)));

    // A row chosen elsewhere comes into view: the ramp's target, a plug-in just added.
    rack.setViewPosition (0, 0);
    editor().getTargetBox().setSelectedId (20, juce::sendNotificationSync);
    EXPECT_TRUE (inView (19));
    editor().getTargetBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (inView (0));
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestMarker")));
    processor().setSlotDisplayName (20, "U");
    editor().showLoadResult (true, "U");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getOpenEditorSlot() == 20; }));
    EXPECT_TRUE (inView (20));
    EXPECT_EQ (editor().getHeight(), height); // a row more, the same window

    // A row held at the rack's lower edge scrolls it on (the drag's events keep coming while
    // the button is held) and stays under the pointer; let go, the slot lands there.
    rack.setViewPosition (0, 0);
    auto& dragged = row (1);
    dragged.mouseDown (pointerAt (dragged, { 100, 16 }, false));
    const juce::Point<int> edge (100, rack.getMaximumVisibleHeight() - 4);
    for (int i = 0; i < 60; ++i)
        dragged.mouseDrag (pointerAt (dragged, dragged.getLocalPoint (&rack, edge), true));
    EXPECT_EQ (rack.getViewPositionY(), rack.getViewedComponent()->getHeight() - rack.getMaximumVisibleHeight());
    EXPECT_TRUE (rack.getViewArea().contains (dragged.getBounds().getCentre()));
    dragged.mouseUp (pointerAt (dragged, dragged.getLocalPoint (&rack, edge), true));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return names().indexOfChar ('B') > 15; }));
    EXPECT_TRUE (inView (names().indexOfChar ('B')));
}

TEST_F (ChainRackTest, PlaceholderTextsStayClearOfTheNameAndTheRampButtonAndLiveSlotsKeepTheirSwitch)
{
    struct Case
    {
        const char* what;
        std::function<void (ChainSlotRowComponent&)> set;
        bool switchable;
    };
    const Case cases[] = {
        { "not installed", [] (ChainSlotRowComponent& r) { r.setMissing (true); }, false },
        { "crashed", [] (ChainSlotRowComponent& r) { r.setCrashed (true); }, false },
        { "too slow", [] (ChainSlotRowComponent& r) { r.setTooSlow (true); }, true },
        { "starting", [] (ChainSlotRowComponent& r) { r.setLoading (true); }, true },
        { "state too large", [] (ChainSlotRowComponent& r) { r.setStateTooLarge (true); }, true },
    };
    CjkTypeface::installAsDefault();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ChainSlotRowComponent r (0, "A plug-in with a long name", true, false, false);
        r.setSize (196, ChainSlotRowComponent::rowHeight);
        c.set (r);
        EXPECT_EQ (r.getFadeButton().isEnabled(), c.switchable);

        // The row's own drawing (its text), without the children drawn over it.
        juce::Image image (juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
        {
            juce::Graphics g (image);
            r.paint (g);
        }
        const auto text = r.getPlaceholderTextArea();
        EXPECT_GE (PixelChecks::countInkColumns (image, text.withTrimmedTop (4).withTrimmedBottom (4)), 10);
        const auto redInk = [&image] (juce::Rectangle<int> area)
        {
            int count = 0;
            for (int y = area.getY() + 4; y < area.getBottom() - 4; ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (const auto p = image.getPixelAt (x, y); p.getRed() > 150 && p.getGreen() < 130)
                        ++count;
            return count;
        };
        EXPECT_EQ (redInk (r.getFadeButton().getBounds()), 0);
        EXPECT_EQ (redInk (r.getNameLabel().getBounds()), 0);
        EXPECT_FALSE (text.intersects (r.getNameLabel().getBounds()));

        // A live slot's power square shows its state as any row's does: on, in blue.
        const auto square = image.getPixelAt (15, (r.getHeight() - 18) / 2 + 15);
        EXPECT_EQ (PixelChecks::isBluish (square), c.switchable) << square.toDisplayString (true);
    }
}

TEST_F (ChainRackTest, CtrlZUndoesTheLastEditAndTheHeadersMenuRedoesIt)
{
    SKIP_WITHOUT_DESKTOP();
    addMarkers (2);
    session->open();
    row (1).startRenaming();
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (row (1)));
    DesktopInput::typeText ("Lead");
    KeyboardInput::press ("Return");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotDisplayName (1) == "Lead"; }))
        << "named \"" << processor().getSlotDisplayName (1) << "\", still renaming: " << row (1).isRenaming()
        << ", field has the focus: " << (row (1).getRenameEditor() != nullptr && row (1).getRenameEditor()->hasKeyboardFocus (false));

    // The keys work wherever the focus is in the editor: here, the editor itself.
    session->click (editor(), EditorSession::quietHeaderPoint (editor()));
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (editor()));
    // Wine hands a window the key of an injected combination without its modifiers; there the
    // editor is handed the press as Windows itself would deliver it.
    const auto press = [this] (const char* keys, juce::KeyPress key)
    {
       #if JUCE_WINDOWS
        juce::ignoreUnused (keys);
        return editor().keyPressed (key);
       #else
        juce::ignoreUnused (key);
        return KeyboardInput::press (keys);
       #endif
    };
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    ASSERT_TRUE (press ("ctrl+z", undoKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return row (1).getNameLabel().getText() == "B"; }));
    EXPECT_EQ (processor().getSlotDisplayName (1), "B");
    ASSERT_TRUE (press ("ctrl+shift+z", redoKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotDisplayName (1) == "Lead"; }));
    ASSERT_TRUE (press ("ctrl+z", undoKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotDisplayName (1) == "B"; }));

    // The menu at the header's right end: "撤销 …" with nothing more to undo but the markers'
    // own names, and "重做 重命名".
    EXPECT_GT (editor().getHistoryButton().getX(), editor().getHeaderArea().getCentreX());
    session->click (editor().getHistoryButton());
    const auto items = EditorSession::openMenuItems ("history-menu");
    ASSERT_EQ (items.size(), 2);
    EditorSession::chooseMenuItem (*items[1]);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return processor().getSlotDisplayName (1) == "Lead"; }));
    EXPECT_EQ (row (1).getNameLabel().getText(), "Lead");
    EXPECT_FALSE (processor().getEditHistory().canRedo());
    EXPECT_EQ (processor().getEditHistory().getUndoName(), str (UiText::editRename));
}
