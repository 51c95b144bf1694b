// The floating window as a user meets it: a real borderless window on the test's desktop,
// driven by real pointer events, with ramp buttons published by real other processes, the
// real recorder behind its panel, and screenshots in the build folder.
#include "plugin/floating/DisplaySettingsPopup.h"
#include "plugin/floating/FloatingRecorderWindow.h"
#include "plugin/floating/ForegroundWindow.h"
#include "plugin/floating/RecorderDisplaySettings.h"
#include "plugin/floating/ThemeTable.h"
#include "plugin/floating/RecorderController.h"
#include "plugin/recorder/RecorderEngine.h"
#include "support/DesktopInput.h"
#include "support/EditorSession.h"
#include "support/PeerProcess.h"
#include "support/PixelChecks.h"
#include "support/TestPlugins.h"

#if JUCE_LINUX
 #include "support/SoundRig.h"
#endif

#include <gtest/gtest.h>

namespace
{
/** The recorder and its floating window as the owning process shows them, with the display
    settings at their defaults. */
struct FloatingSession
{
    std::unique_ptr<RecorderEngine> engine;
    std::unique_ptr<FloatingRecorderWindow> window;

    explicit FloatingSession (const RecorderSettings* settings = nullptr)
    {
        RecorderDisplaySettings::getFile().deleteFile();
        RecorderDisplaySettings::get().setValues ({});
        RecorderDisplaySettings::get().applyTheme (RecorderDisplaySettings::defaultTheme);
        if (settings != nullptr)
            settings->write (RecorderSettings::getFile());
        engine = std::make_unique<RecorderEngine>();
        window = std::make_unique<FloatingRecorderWindow> (*engine);
        window->placeInitially();
        window->setVisible (true);
        EditorSession::settle (400);
    }

    ~FloatingSession()
    {
        window.reset();
        engine.reset();
    }

    void setDisplay (const std::function<void (RecorderDisplaySettings::Values&)>& change)
    {
        auto values = RecorderDisplaySettings::get().getValues();
        change (values);
        RecorderDisplaySettings::get().setValues (values);
        RecorderDisplaySettings::get().saveDisplaySettings();
    }

    juce::Rectangle<int> userArea() const
    {
        return juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->userArea;
    }
};

/** A ramp published by another process (the ramp-channel peer). */
struct RampPeer
{
    RampPeer (int instUid, int slotUid)
        : process ({ VINTARO_RAMP_PEER, juce::String (instUid), juce::String (slotUid), "30000" })
    {
        if (process.isStarted())
            slot = process.readLine().fromFirstOccurrenceOf ("slot ", false, false).getIntValue();
    }

    PeerProcess process;
    int slot = 0;
};

/** Waits until the channel publishes exactly these ramps (peers of earlier tests in the same
    process fade out within two seconds of their end). */
bool waitForOnlyRamps (FloatingRecorderWindow& window, int count)
{
    return pumpMessagesUntil ([&] { return window.ramps().size() == count && (int) window.ramps().publishedRamps().size() == count; }, 4000);
}

/** A video player in full screen, as the window manager shows it, in front. */
struct FullScreenPlayer : juce::Component
{
    FullScreenPlayer()
    {
        setOpaque (true);
        setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        getPeer()->setFullScreen (true);
        toFront (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

juce::Colour pixelAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
/** What the full-screen test saw in front, for a failure's message. */
std::string describeFront()
{
    const auto info = ForegroundWindow::read();
    if (! info.exists)
        return "nothing in front";
    return ("in front: \"" + info.className + "\" " + info.bounds.toString() + (info.hasCaption ? " with" : " without")
            + " title bar, monitor " + info.monitor.toString() + (info.isShellDesktop ? ", the shell's desktop" : ""))
        .toStdString();
}
} // namespace

TEST (FloatingWindowTest, StartsCollapsedNearTheTopAndExpandsKeepingItsRightEdge)
{
    SKIP_WITHOUT_DESKTOP();
    // The guide shows this window: a recording folder of a user's, not this run's temporary home.
    RecorderSettings settings;
#if JUCE_WINDOWS
    settings.recordingDirectory = "C:\\Users\\Mei\\Music\\Vintaro";
#else
    settings.recordingDirectory = "/home/mei/Music/Vintaro";
#endif
    const auto settingsFile = RecorderSettings::getFile();
    const bool hadSettings = settingsFile.existsAsFile();
    const auto previous = settingsFile.loadFileAsString();
    // Later tests record into the folder the file names.
    const juce::ScopeGuard restoreSettings { [&] { hadSettings ? (void) settingsFile.replaceWithText (previous) : (void) settingsFile.deleteFile(); } };
    FloatingSession session (&settings);
    auto& window = *session.window;
    const auto area = session.userArea();
    EXPECT_EQ (window.getWidth(), 263);
    EXPECT_EQ (window.getHeight(), 46);
    EXPECT_EQ (window.getScreenY(), area.getY() + 16);
    EXPECT_NEAR (window.getScreenBounds().getCentreX(), area.getCentreX(), 1);
    EXPECT_TRUE (window.isAlwaysOnTop());
    const auto collapsed = EditorSession::grabComponent (window, "floating-collapsed");
    // The default theme's panel: white to pale pink, light all over.
    EXPECT_GT (pixelAt (collapsed, 150, 6).getBrightness(), 0.85f);

    const int right = window.getScreenBounds().getRight();
    EditorSession::click (window.collapseButton());
    EXPECT_FALSE (window.isCollapsed());
    EXPECT_EQ (window.getWidth(), 499);
    EXPECT_EQ (window.getHeight(), 200);
    EXPECT_EQ (window.getScreenBounds().getRight(), right);
    EXPECT_TRUE (window.transport (RoundTransportButton::play).isVisible());
    EXPECT_TRUE (window.waveform().isVisible());

    EditorSession::click (window.settingsButton());
    EXPECT_TRUE (window.isSettingsOpen());
    EXPECT_EQ (window.getHeight(), 376);
    EXPECT_TRUE (window.settingsPanel().isVisible());
    EditorSession::grabComponent (window, "floating-expanded-settings");

    // Dragged by its background, as a user moves it out of the way.
    const auto before = window.getScreenPosition();
    const auto from = EditorSession::physicalScreenPoint (window, { 44, 100 });
    DesktopInput::drag (from, from + juce::Point<int> (-120, 60));
    EditorSession::settle (300);
    EXPECT_EQ (window.getScreenPosition(), before + juce::Point<int> (-120, 60));
}

TEST (FloatingWindowTest, AWindowLeftOnNoDisplayComesBack)
{
    SKIP_WITHOUT_DESKTOP();
    FloatingSession session;
    auto& window = *session.window;
    window.setTopLeftPosition (-6000, -6000); // where a display was unplugged
    // Back whole on a display: at its first place, or wherever the window manager (which
    // may pull a window onto the screen itself) put it.
    const auto onADisplay = [&]
    {
        for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
            if (d.totalArea.contains (window.getScreenBounds()))
                return true;
        return false;
    };
    EXPECT_TRUE (pumpMessagesUntil (onADisplay, 1500)) << "at " << window.getScreenBounds().toString();
}

TEST (FloatingWindowTest, RampButtonsOfOtherProcessesAppearAndAClickEngagesTheirRamp)
{
    SKIP_WITHOUT_DESKTOP();
    FloatingSession session;
    auto& window = *session.window;
    RampPeer first (2000001, 3), second (2000002, 7);
    ASSERT_TRUE (first.process.isStarted() && second.process.isStarted());
    ASSERT_GT (first.slot, 0);

    const auto appeared = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.ramps().size() == 2; }, 2000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - appeared, 1000u);
    EditorSession::settle (400);
    EXPECT_EQ (window.getWidth(), 263 + 2 * 52 + 6);
    EditorSession::grabComponent (window, "floating-two-ramps");

    // The first peer's ramp, clicked with the real pointer, is engaged in that process.
    auto& button = window.ramps().button (first.slot < second.slot ? 0 : 1);
    EXPECT_EQ (button.instUid, 2000001);
    EditorSession::click (button);
    EXPECT_EQ (first.process.readLine(), "engaged 1");

    // It leaves after obeying; the other is killed: both buttons go.
    second.process.kill();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.ramps().size() == 0; }, 4000));
    EXPECT_EQ (window.getWidth(), 263);
}

TEST (FloatingWindowTest, ARightClickRenamesAButtonAndTheNameIsKept)
{
    SKIP_WITHOUT_DESKTOP();
    FloatingSession session;
    auto& window = *session.window;
    RampPeer peer (2000003, 4);
    ASSERT_TRUE (peer.process.isStarted());
    ASSERT_TRUE (waitForOnlyRamps (window, 1));
    EditorSession::settle (300);

    EditorSession::click (window.ramps().button (0), {}, true);
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! EditorSession::openAlerts().isEmpty(); }, 6000));
    auto* dialog = EditorSession::openAlerts().getFirst();
    EXPECT_EQ (dialog->getName(), juce::String (juce::CharPointer_UTF8 ("重命名渐变按钮")));
    EditorSession::click (*dialog->getTextEditor ("name"));
    ASSERT_TRUE (EditorSession::awaitKeyboardFocus (*dialog->getTextEditor ("name")));
    DesktopInput::typeText ("Lead");
    EditorSession::settle (200);
    auto* ok = PixelChecks::findButton (*dialog, juce::String (juce::CharPointer_UTF8 ("确定")));
    ASSERT_NE (ok, nullptr);
    EditorSession::click (*ok);
    EXPECT_TRUE (pumpMessagesUntil ([] { return EditorSession::openAlerts().isEmpty(); }, 2000));

    EXPECT_EQ (window.ramps().button (0).name, "Lead");
    const auto names = juce::parseXML (RampSlotNames::getFile());
    ASSERT_NE (names, nullptr);
    EXPECT_EQ (names->getStringAttribute ("ramp_2000003_4"), "Lead");
    EditorSession::grabComponent (window, "floating-renamed");
}

TEST (FloatingWindowTest, AnInstanceShowsItsWindowWithItsArmedSlotsAndTakesANameGivenThere)
{
    SKIP_WITHOUT_DESKTOP();
    RampSlotNames::getFile().deleteFile();
    VintaroAudioProcessor processor;
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    processor.setSlotFadeEnabled (0, true);

    // The instance's process owns the recorder here: it shows the window.
    auto* controller = RecorderController::current();
    ASSERT_NE (controller, nullptr);
    auto* window = controller->getWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    // Armed slots are published from the audio thread, as blocks run.
    processor.prepareToPlay (48000.0, 480);
    const auto key = juce::String (processor.getInstUid()) + ":" + juce::String (processor.getSlotUid (0));
    const auto shown = [&] {
        for (int i = 0; i < window->ramps().size(); ++i)
            if (window->ramps().button (i).key() == key)
                return true;
        return false;
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        processConstant (processor, 480, 480, 0.0f, 0.0f);
        return shown();
    }, 3000));

    // Its button carries the host parameter that reaches the slot, and follows a change of it.
    const auto numberShown = [&] (int number) {
        for (int i = 0; i < window->ramps().size(); ++i)
            if (window->ramps().button (i).key() == key)
                return window->ramps().button (i).rampNumber == number;
        return false;
    };
    EXPECT_TRUE (pumpMessagesUntil ([&] { return numberShown (1); }, 3000));
    ASSERT_TRUE (processor.setSlotRampNumber (0, 12));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return numberShown (12); }, 3000));
    EditorSession::settle (200);
    EditorSession::grabComponent (*window, "floating-ramp-number");

    window->ramps().rename (key, "Lead");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor.getSlotDisplayName (0) == "Lead"; }, 3000));
}

TEST (FloatingWindowTest, ThemesAndOpacitiesColourThePanel)
{
    SKIP_WITHOUT_DESKTOP();
    FloatingSession session;
    auto& window = *session.window;
    ASSERT_TRUE (waitForOnlyRamps (window, 0));
    struct Case { int theme, bgOpacity; };
    for (const auto& c : { Case { 0, 100 }, Case { 26, 100 }, Case { 36, 60 }, Case { 13, 30 } })
    {
        session.setDisplay ([&] (auto& v) { v.theme = c.theme; v.bgOpacity = c.bgOpacity; });
        // Applied by the window's next settings poll.
        pumpMessagesUntil ([&] {
            auto& display = RecorderDisplaySettings::get();
            return &display.currentTheme() == &ThemeTable::row (c.theme) && display.getBgAlpha() == (float) c.bgOpacity / 100.0f;
        }, 3000);
        const auto shot = EditorSession::grabComponent (window, "floating-theme-" + juce::String (c.theme) + "-" + juce::String (c.bgOpacity));
        const auto& row = ThemeTable::row (c.theme);
        const auto pixel = pixelAt (shot, 150, 6);
#if JUCE_WINDOWS
        // Wine puts a translucent window's later frames on its X window but not into what the
        // screen reads back: the pixels are checked in the Linux build.
        continue;
#endif
        if (c.theme == 0)
        {
            // The panel and its controls, the ramp-free collapsed bar (not the transparent rest).
            EXPECT_LT (PixelChecks::differenceFromReference (shot, "floating-theme-0", { 39, 0, 224, 46 }), 10.0);
        }
        if (c.bgOpacity == 100 && row.pattern == 0)
        {
            const auto expected = juce::Colour (row.c0).interpolatedWith (juce::Colour (row.c1), 6.0f / 46.0f);
            EXPECT_LT (PixelChecks::distance (pixel, expected), 24) << c.theme;
        }
        if (row.pattern != 0)
        {
            // The pattern shows: the panel's open strip above the controls is not one colour.
            std::set<juce::uint32> colours;
            for (int x = 60; x < 250; ++x)
                for (int y = 2; y < 10; ++y)
                    colours.insert (shot.getPixelAt (x, y).getARGB());
            EXPECT_GT (colours.size(), 3u) << c.theme;
        }
    }
    EXPECT_EQ (RecorderDisplaySettings::get().getBgAlpha(), 0.3f);
}

TEST (FloatingWindowTest, ThePopupSetsLayoutAndHidesRamps)
{
    SKIP_WITHOUT_DESKTOP();
    FloatingSession session;
    auto& window = *session.window;
    RampPeer peer (2000004, 9);
    ASSERT_TRUE (peer.process.isStarted());
    ASSERT_TRUE (waitForOnlyRamps (window, 1));

    // Each step waits for its outcome: on a loaded machine a click's effect comes when it comes.
    EditorSession::click (window.displayButton());
    auto& popup = window.popup();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return popup.isShowing(); }, 5000));
    EXPECT_EQ (popup.getWidth(), 320);
    ASSERT_EQ (popup.getNumRows(), 1);
    EXPECT_EQ (popup.getHeight(), DisplaySettingsPopup::heightFor (1));
    const auto popupShot = EditorSession::grabComponent (popup, "floating-popup");
    EXPECT_LT (PixelChecks::differenceFromReference (popupShot, "floating-popup", { 0, 0, 320, 200 }), 10.0);

    // Switching the ramp's row off hides its button and writes it down.
    EditorSession::click (popup.rowToggle (0), juce::Point<int> (8, 11));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! popup.rowToggle (0).getToggleState() && window.ramps().size() == 0; }, 5000));
    EXPECT_EQ (window.ramps().size(), 0);
    EXPECT_TRUE (RecorderDisplaySettings::get().getValues().rampHidden.contains ("2000004:9"));
    EXPECT_TRUE (RecorderDisplaySettings::getFile().loadFileAsString().contains ("2000004:9"));

    // The vertical layout: a column at the right edge, centred. The choice holds when the window
    // shows the settings again before the choice has reached the popup (it polls them).
    popup.layoutBox().setSelectedId (2);
    popup.refresh();
    const auto area = session.userArea();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.isVerticalLayout() && window.getWidth() == 64
                                                  && window.getScreenBounds().getRight() == area.getRight(); }, 5000));
    EXPECT_TRUE (window.isVerticalLayout());
    EXPECT_EQ (window.getWidth(), 64);
    EXPECT_EQ (window.getScreenBounds().getRight(), area.getRight());
    EXPECT_NEAR (window.getScreenBounds().getCentreY(), area.getCentreY(), 1);
    EditorSession::grabComponent (window, "floating-vertical");
}

TEST (FloatingWindowTest, PriorityTwoHidesTheWindowWhileAFullScreenWindowIsInFront)
{
    SKIP_WITHOUT_DESKTOP();
    FloatingSession session;
    auto& window = *session.window;
    session.setDisplay ([] (auto& v) { v.priority = 2; });
    window.applyPriority();
    EXPECT_TRUE (window.isVisible()) << describeFront();

    {
        FullScreenPlayer player;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return ! window.isVisible(); }, 2000));
        EXPECT_TRUE (window.isHiddenByFullscreen());
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window.isVisible(); }, 2000));

    // Back to "always on top" while hidden shows it at once.
    FullScreenPlayer player;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window.isVisible(); }, 2000));
    session.setDisplay ([] (auto& v) { v.priority = 0; });
    window.applyPriority();
    EXPECT_TRUE (window.isVisible());
}

#if JUCE_LINUX
TEST (FloatingWindowTest, ThePanelDrivesTheRealRecorder)
{
    SKIP_WITHOUT_DESKTOP();
    if (! SoundRig::available())
        GTEST_SKIP() << "needs the test's sound server: run the tests through scripts/test.sh";
    SoundRig rig;
    const auto speakers = rig.addSink ("window_speakers", 48000);
    ASSERT_TRUE (speakers.isNotEmpty());
    RecorderSettings settings;
    settings.loopbackDevice = speakers;
    settings.sourcesConfigured = true;
    settings.seedVersion = 6;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vintaro-window-rec", "");
    settings.recordingDirectory = folder.getFullPathName();
    FloatingSession session (&settings);
    auto& window = *session.window;

    // The device boxes list the sound server's devices, the chosen one selected.
    auto& system = window.settingsPanel().systemBox();
    EXPECT_EQ (system.getText(), speakers);
    EXPECT_GE (system.getNumItems(), 2);

    EditorSession::click (window.collapseButton());
    SoundRig::Tone tone (speakers, 440.0, 0.5f);
    EditorSession::click (window.transport (RoundTransportButton::record));
    EXPECT_EQ (session.engine->getPlayState(), RecorderEngine::recording);
    pumpMessagesUntil ([] { return false; }, 3500);
    EXPECT_TRUE (window.transport (RoundTransportButton::record).getToggleState());
    // The clock shows the recorded time (however long the clicks took on a loaded machine).
    const auto clockText = window.clock().getText();
    const int shown = clockText.upToFirstOccurrenceOf (":", false, false).getIntValue() * 60
                      + clockText.fromFirstOccurrenceOf (":", false, false).getIntValue();
    EXPECT_GE (shown, 3) << clockText;
    EXPECT_NEAR (shown, session.engine->getDisplaySeconds(), 1.0) << clockText;
    EXPECT_FALSE (session.engine->getPeaks().empty());
    EditorSession::grabComponent (window, "floating-recording");

    EditorSession::click (window.transport (RoundTransportButton::stop));
    EXPECT_EQ (session.engine->getPlayState(), RecorderEngine::idle);
    EXPECT_TRUE (window.transport (RoundTransportButton::play).isEnabled());
    EditorSession::click (window.transport (RoundTransportButton::play));
    EXPECT_EQ (session.engine->getPlayState(), RecorderEngine::playing);
    EXPECT_TRUE (window.transport (RoundTransportButton::pause).isEnabled());
    EditorSession::click (window.transport (RoundTransportButton::stop));
    EXPECT_EQ (session.engine->getPlayState(), RecorderEngine::idle);
    folder.deleteRecursively();
}
#endif

TEST (FloatingWindowTest, TheSceneRowShowsTheInstancesScenesRecallsOnAClickAndTheSettingsHideIt)
{
    SKIP_WITHOUT_DESKTOP();
    RecorderDisplaySettings::getFile().deleteFile();
    RecorderDisplaySettings::get().setValues ({});
    VintaroAudioProcessor processor;
    ASSERT_TRUE (processor.addPluginToChain (TestPlugins::describe ("VintaroTestGain")));
    processor.setSlotFadeEnabled (0, true);
    auto& scenes = processor.getScenes();
    scenes.store (1);
    processor.triggerRamp (0, true);
    scenes.store (3);
    scenes.rename (3, "Drop");

    auto* controller = RecorderController::current();
    ASSERT_NE (controller, nullptr);
    auto* window = controller->getWindow();
    ASSERT_NE (window, nullptr);
    const auto withoutRow = FloatingRecorderWindow::sizeFor (window->isVerticalLayout(), window->isCollapsed(),
                                                              window->isSettingsOpen(), window->ramps().size());
    // Stored scenes only, in number order, once the instance's timer published them.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->scenes().size() == 2; }, 5000));
    EXPECT_EQ (window->scenes().button (0).getButtonText(), juce::String::fromUTF8 (u8"场景 1"));
    EXPECT_EQ (window->scenes().button (1).getButtonText(), "Drop");
    EXPECT_TRUE (pumpMessagesUntil ([&] {
        return window->getHeight() == withoutRow.y + SceneButtonRow::extentFor (2, false) && window->scenes().isShowing();
    }, 3000));

    EditorSession::click (window->scenes().button (0));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return scenes.getRecalled() == 1; }, 3000));
    EXPECT_FALSE (processor.isSlotRampEngaged (0));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window->scenes().button (0).getToggleState(); }, 3000));
    EditorSession::settle (200);
    EditorSession::grabComponent (*window, "floating-scenes");

    // The display settings hide the row, and the file keeps it so.
    auto values = RecorderDisplaySettings::get().getValues();
    values.showScenes = false;
    RecorderDisplaySettings::get().setValues (values);
    RecorderDisplaySettings::get().saveDisplaySettings();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! window->scenes().isVisible() && window->getHeight() == withoutRow.y; }, 3000));
    EXPECT_TRUE (RecorderDisplaySettings::getFile().loadFileAsString().contains ("showScenes=\"0\""));
    RecorderDisplaySettings::Values read;
    ASSERT_TRUE (RecorderDisplaySettings::readValues (*juce::parseXML ("<RecorderDisplaySettings theme=\"3\"/>"), read));
    EXPECT_TRUE (read.showScenes); // a file from before the row shows it
}
