// What the editor tells the user: load failures, the mono notice, the missing-plug-ins report,
// and the Studio One import with its menu and report.
#include "import/StudioOneFixtures.h"
#include "plugin/common/UiText.h"
#include "support/EditorSession.h"
#include "support/KeyboardInput.h"
#include "support/PixelChecks.h"
#include "support/StateHelpers.h"

#include <gtest/gtest.h>

using UiText::str;
using namespace StudioOneFixtures;

namespace
{
// Checks the texts the editor shows after loads, restores and imports, and that closing it with
// something open does no harm. Each test puts the processor or a generated song archive into a
// known state, triggers the editor, then reads the message box through alert() or the notice
// through getNoticeDialog(). The processor holds the pending texts and reports until an editor
// shows them, so some tests fill them before the editor is opened. Both kinds of message must be
// closed before the next one can be checked.
class EditorMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScanSettings::getFile ("PluginCache.xml").deleteFile();
        session = std::make_unique<EditorSession>();
        // One known type is the baseline for the tests: an import can find the gain plug-in, and
        // later counts of listed plug-ins include it.
        session->processor().getKnownPluginList().addType (TestPlugins::describe ("VintaroTestGain"));
    }

    void TearDown() override { session.reset(); }

    VintaroAudioProcessor& processor() { return session->processor(); }
    VintaroAudioProcessorEditor& editor() { return session->editor(); }

    /** The one open message box: its title and text. Its one button speaks the interface's
        language, as every notice's does. */
    std::pair<juce::String, juce::String> alert()
    {
        // The result of the wait is not needed: if no box appears in time, the size check below
        // fails and an empty pair is returned.
        pumpMessagesUntil ([] { return ! EditorSession::openAlerts().isEmpty(); });
        const auto alerts = EditorSession::openAlerts();
        EXPECT_EQ (alerts.size(), 1);
        if (alerts.isEmpty())
            return {};
        juce::StringArray buttons;
        for (auto* child : alerts[0]->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button->getButtonText());
        // The whole list is compared, so an extra button fails the check just as a wrong label
        // does.
        EXPECT_EQ (buttons, juce::StringArray (str (UiText::noticeOk)));
        // The framework keeps the message in a label for screen readers.
        juce::String message;
        const auto title = alerts[0]->getName();
        // The label reads as the title, a full stop, a space and then the message, so the part
        // after that prefix is kept. If the prefix is not found, the result is an empty string.
        for (auto* child : alerts[0]->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                message = label->getText().fromFirstOccurrenceOf (title + ". ", false, false);
        return { title, message };
    }

    // Builds one mixer channel as XML. The arguments are inserted without escaping, so labels must
    // not contain characters such as & or quotes; inserts is itself markup, one or more device()
    // results in chain order.
    static juce::String channel (const juce::String& label, const juce::String& inserts)
    {
        return "<AudioTrackChannel label=\"" + label + "\" name=\"" + label + "\"><Attributes x:id=\"Inserts\">" + inserts
               + "</Attributes></AudioTrackChannel>";
    }

    // Describes one insert. The path must equal the name of a presetEntry in the same archive,
    // since that is how the device and its saved state are tied together; sub carries the plug-in
    // format, such as VST3 or VST2.
    static juce::String device (const juce::String& name, const juce::String& sub, const juce::String& path)
    {
        return "<Attributes><Attributes x:id=\"ghostData\" presetType=\"vstpreset\"><Attributes x:id=\"classInfo\" "
               "classID=\"{00000000-0000-0000-0000-000000000000}\" name=\"" + name + "\" category=\"AudioEffect\" subCategory=\""
               + sub + "\"/></Attributes><String x:id=\"presetPath\" text=\"" + path + "\"/></Attributes>";
    }

    // Writes the archive with the preset entries first and the mixer description last. The presets
    // are taken by value, so adding the mixer entry leaves the caller's list alone.
    static juce::File song (const juce::String& fileName, const juce::String& channels, std::vector<Entry> presets)
    {
        presets.push_back (xmlEntry ("Devices/audiomixer.xml", "<AudioMixer><ChannelGroup name=\"AudioTrack\">" + channels
                                                                     + "</ChannelGroup></AudioMixer>"));
        return writeArchive (fileName, presets);
    }

    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (EditorMessagesTest, AFailedLoadIsReportedWithItsReason)
{
    SKIP_WITHOUT_DESKTOP();
    processor().getKnownPluginList().addType (TestPlugins::describe ("VintaroTestSidechain"));
    session->open();
    editor().updatePluginList();
    const auto& plugins = processor().getKnownPluginList().getTypes();
    // At least two types are known, so the index is looked up by file name, not assumed. If
    // nothing matches, it stays at -1 and the assertion stops the test before an invalid pick.
    int sidechain = -1;
    for (int i = 0; i < plugins.size(); ++i)
        if (plugins[i].fileOrIdentifier.contains ("Sidechain"))
            sidechain = i;
    ASSERT_GE (sidechain, 0);

    editor().pickPlugin (sidechain);
    const auto [title, text] = alert();
    EXPECT_EQ (title, str (UiText::loadFailedTitle));
    EXPECT_EQ (text, str (UiText::loadFailedHead) + plugins[sidechain].name + str (UiText::loadFailedMiddle) + processor().getLastLoadError());
    EXPECT_TRUE (processor().getLastLoadError().startsWith (str (UiText::layoutRefused)));
    // A refused plug-in must leave no empty slot behind in the chain.
    EXPECT_EQ (processor().getNumSlots(), 0);

    // Without a reason from the loader, the default one.
    EditorSession::dismissAlerts();
    editor().showLoadResult (false, "X");
    // The expected ending is chosen from what the processor holds at this moment: the default text
    // if its last error is empty, otherwise that error.
    EXPECT_TRUE (alert().second.endsWith (processor().getLastLoadError().isEmpty() ? str (UiText::loadFailedDefault)
                                                                                    : processor().getLastLoadError()));
}

TEST_F (EditorMessagesTest, TheMonoNoticeShowsEachTimeAndEscapeClosesIt)
{
    processor().getKnownPluginList().addType (TestPlugins::describe ("VintaroTestMono"));
    session->open();
    // The second round loads the same plug-in again, which proves that the notice is not limited
    // to its first load.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestMono")));
        editor().showLoadResult (true, "Mono");
        auto* notice = editor().getNoticeDialog();
        ASSERT_NE (notice, nullptr) << round;
        EXPECT_EQ (notice->getBounds().getCentre(), editor().getLocalBounds().getCentre());
        // Showing the notice also takes the text from the processor; if it stayed there, the same
        // load could be announced twice.
        EXPECT_EQ (processor().getPendingNotice(), "");

        // One notice at a time: another is dropped.
        editor().showNotice ("second", "dropped");
        EXPECT_EQ (editor().getNoticeDialog(), notice);

        if (round == 0 && DesktopInput::isAvailable())
            EditorSession::grabComponent (*notice, "notice-mono");
        // A real key press reaches the notice only if its window can get the keyboard focus, which
        // needs a window manager. Elsewhere the key is handed to the notice directly, so the
        // closing is still tested.
        if (KeyboardInput::isAvailable() && DesktopInput::hasWindowManager())
        {
            notice->grabKeyboardFocus();
            ASSERT_TRUE (EditorSession::awaitKeyboardFocus (*notice));
            KeyboardInput::press ("Escape");
        }
        else
            notice->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNoticeDialog() == nullptr; })) << round;
    }
}

TEST_F (EditorMessagesTest, PluginsMissingAfterARestoreAreListedOnceInANotice)
{
    // Nothing creates this folder, so the three paths built from it point at files that do not
    // exist.
    const auto gone = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("gone");
    juce::String slots;
    for (auto* name : { "Alpha", "Beta", "Gamma" })
        slots << "<ChainSlot pluginPath=\"" << gone.getChildFile (juce::String (name) + ".vst3").getFullPathName()
              << "\" pluginName=\"" << name << "\"/>";
    const auto state = stateBlock ("<VintaroState>" + slots + "</VintaroState>");
    // The state is restored before any editor is open, so the report has to wait in the processor
    // until one appears.
    processor().setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (processor().getMissingReport().size(), 3);

    session->open();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNoticeDialog() != nullptr; }));
    // The editor empties the report when it shows it, which is what keeps the notice from coming
    // back.
    EXPECT_TRUE (processor().getMissingReport().isEmpty());
    EXPECT_EQ (editor().getNoticeDialog()->getMessage(),
               str (UiText::missingHead) + "3" + str (UiText::missingCount) + "Alpha\nBeta\nGamma" + str (UiText::missingExplanation));
    editor().getNoticeDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNoticeDialog() == nullptr; }));
    // A notice that must not return cannot be waited for, so time is given for a repeat to appear
    // before the check.
    EditorSession::settle (200);
    EXPECT_EQ (editor().getNoticeDialog(), nullptr);
}

TEST_F (EditorMessagesTest, PluginsMissingFromALoadedPresetAreToldAsThePresetsNotTheProjects)
{
    // Two slots whose plug-ins no test machine has.
    const auto preset = juce::File (VINTARO_PRESET_FIXTURE_DIR).getChildFile ("TwoPlaceholders.vintarochain");
    // A machine that lacks them, whatever ran before: a preset finds its plug-ins anywhere the
    // known list has them.
    processor().getKnownPluginList().clear();
    ASSERT_TRUE (processor().loadChainPreset (preset));
    // This is a copy, taken before the editor opens, because showing the notice empties the
    // processor's report.
    const auto names = processor().getMissingReport();
    ASSERT_EQ (names.size(), 2);

    session->open();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNoticeDialog() != nullptr; }));
    EXPECT_EQ (editor().getNoticeDialog()->getMessage(), str (UiText::presetMissingHead) + "2" + str (UiText::missingCount)
                                                             + names.joinIntoString ("\n") + str (UiText::missingExplanation));
    editor().getNoticeDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNoticeDialog() == nullptr; }));

    // A project opened after it speaks of the project again.
    const auto gone = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("gone/Alpha.vst3");
    const auto state = stateBlock ("<VintaroState><ChainSlot pluginPath=\"" + gone.getFullPathName() + "\" pluginName=\"Alpha\"/></VintaroState>");
    // The editor is still open this time, so it must pick up the new report while running and not
    // just when it is opened.
    processor().setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getNoticeDialog() != nullptr; }));
    // The count covers this restore alone: 1, not 3 with the preset's two added. The opening words
    // also show that the preset's wording did not stick.
    EXPECT_TRUE (editor().getNoticeDialog()->getMessage().startsWith (str (UiText::missingHead) + "1"));
}

TEST_F (EditorMessagesTest, ASongWithTwoChainsOffersAMenuAndReportsTheImport)
{
    SKIP_WITHOUT_DESKTOP();
    const auto gainPreset = makeVstPreset (gainClassId, gainState (0.8));
    // Lead has one VST3 device. Pad has three devices for three outcomes: a known gain, a VST3
    // whose class is not in the known list, and a Pro EQ with an fxpreset, which is not a VST3.
    const auto file = song ("Two.song",
                            channel ("Lead", device ("Gain", "VST3", "p/lead.vstpreset"))
                                + channel ("Pad", device ("Gain", "VST3", "p/pad1.vstpreset") + device ("Unknown", "VST3", "p/pad2.vstpreset")
                                                      + "<Attributes><Attributes x:id=\"ghostData\" presetType=\"fxpreset\"><Attributes x:id=\"classInfo\" name=\"Pro EQ\"/></Attributes>"
                                                        "<String x:id=\"presetPath\" text=\"p/eq.fxpreset\"/></Attributes>"),
                            { presetEntry ("p/lead.vstpreset", gainPreset), presetEntry ("p/pad1.vstpreset", gainPreset),
                              presetEntry ("p/pad2.vstpreset", makeVstPreset ("0123456789ABCDEF0123456789ABCDEF", gainState (0.1))) });
    session->open();
    // The user has just clicked the import button: the editor's window is the active one
    // (a menu of an inactive window closes itself).
    session->click (editor(), EditorSession::quietHeaderPoint (editor()));
    editor().importStudioOneFile (file);
    const auto items = EditorSession::openMenuItems ("import-menu");
    ASSERT_EQ (items.size(), 2) << "no menu, or it closed by itself";
    // Chinese text, Chinese brackets, both of them.
    for (const auto& [item, text] : { std::pair { 0, u8"Lead（1 个 VST3）" }, std::pair { 1, u8"Pad（2 个 VST3）" } })
    {
        auto* handler = items[item]->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        // The number counts VST3 devices, whether or not they can be found: Pad has three inserts
        // but shows 2, as Pro EQ is left out.
        EXPECT_EQ (handler->getTitle(), str (text));
    }
    EditorSession::chooseMenuItem (*items[1]);
    const auto [title, text] = alert();
    EXPECT_EQ (title, str (UiText::importDoneTitle));
    // Pad's three devices split into 1 loaded, "Unknown" not found and "Pro EQ" skipped, so each
    // insert of the chosen chain is accounted for.
    EXPECT_EQ (text, str (UiText::importLoadedHead) + "1" + str (UiText::importLoadedTail) + str (UiText::importNotFound) + "Unknown"
                         + str (UiText::importSkipped) + "Pro EQ");
    ASSERT_EQ (processor().getNumSlots(), 1);
    // The preset's state came along: gain 0.8 doubles to ×1.6.
    EXPECT_NEAR (processConstant (processor(), 64, 64, 0.25f, 0.25f).getSample (0, 10), 0.4f, 1.0e-6f);
    EditorSession::grabComponent (*EditorSession::openAlerts()[0], "import-report");
}

TEST_F (EditorMessagesTest, FilesThatHoldNoImportableChainChangeNothing)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // A folder can carry the song extension too, so the name alone must not be enough to count as
    // an archive.
    auto folder = home.getChildFile ("a-folder.song");
    folder.createDirectory();
    auto notZip = home.getChildFile ("notzip.multipreset");
    notZip.replaceWithText ("not a zip");
    // The preset inside is a valid one for the known gain plug-in, so it is the VST2 category
    // alone that rules this device out.
    const auto vst2Only = song ("Vst2.song", channel ("Old", device ("Old One", "VST2", "p/old.vstpreset")),
                                { presetEntry ("p/old.vstpreset", makeVstPreset (gainClassId, gainState (0.5))) });
    // This song's one device has an fxpreset, and the archive holds nothing but the mixer
    // description.
    const auto nativeOnly = song ("Native.song", channel ("Eq", "<Attributes><Attributes x:id=\"ghostData\" presetType=\"fxpreset\">"
                                                                "<Attributes x:id=\"classInfo\" name=\"Pro EQ\"/></Attributes>"
                                                                "<String x:id=\"presetPath\" text=\"p/eq.fxpreset\"/></Attributes>"), {});

    struct Case { juce::File file; bool parseError; };
    // The first two files cannot be read as archives and get the parse message. The other two are
    // read correctly but offer no chain, which has its own text.
    for (const auto& c : { Case { folder, true }, Case { notZip, true }, Case { vst2Only, false }, Case { nativeOnly, false } })
    {
        editor().importStudioOneFile (c.file);
        const auto [title, text] = alert();
        EXPECT_EQ (title, str (UiText::importFailedTitle)) << c.file.getFileName();
        if (c.parseError)
            EXPECT_TRUE (text.startsWith (str (UiText::importParseFailed))) << c.file.getFileName();
        else
            EXPECT_EQ (text, str (UiText::importNothing)) << c.file.getFileName();
        EXPECT_EQ (processor().getNumSlots(), 0);
        // The next case calls alert() again, which expects a single open box.
        EditorSession::dismissAlerts();
    }
    folder.deleteRecursively();
}

TEST_F (EditorMessagesTest, TheHostMayCloseTheEditorWhileAnythingIsOpen)
{
    SKIP_WITHOUT_DESKTOP();
    const auto gainPreset = makeVstPreset (gainClassId, gainState (0.8));
    // Two channels make the import stop at its menu, so in that round the editor is closed while a
    // choice is still pending.
    const auto file = song ("Close.song", channel ("A", device ("Gain", "VST3", "p/a.vstpreset")) + channel ("B", device ("Gain", "VST3", "p/b.vstpreset")),
                            { presetEntry ("p/a.vstpreset", gainPreset), presetEntry ("p/b.vstpreset", gainPreset) });

    // A second instance's editor stays untouched throughout.
    EditorSession other;
    other.open();

    // The session and its processor live through all rounds; just the editor is closed and opened
    // again. Each round leaves something different open: a notice, the blacklist panel, the import
    // menu and whatever the browse button brings up.
    for (int round = 0; round < 4; ++round)
    {
        session->open();
        switch (round)
        {
            case 0: editor().showNotice ("t", "m"); break;
            case 1: editor().openBlacklistDialog(); break;
            case 2: editor().importStudioOneFile (file); break;
            default: session->click (*PixelChecks::findButton (editor(), str (u8"浏览..."))); break;
        }
        // Menus and dialogs may appear only after some messages have run, so the pause lets them
        // open before the editor goes away.
        EditorSession::settle (300);
        session->close();
        EditorSession::settle (300);
        // What is still open is cancelled after the editor has gone. The callbacks arrive through
        // the message loop, so the pause after this lets them run without an editor to return to.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EditorSession::settle (200);
        // Nothing was chosen in any round, so a slot here would mean that a cancelled menu or
        // dialog had been taken as a choice.
        EXPECT_EQ (processor().getNumSlots(), 0) << round;
    }
    EXPECT_TRUE (other.editor().isShowing());
    EXPECT_EQ (other.editor().getNoticeDialog(), nullptr);
}

TEST_F (EditorMessagesTest, BrowsedFilesAreExaminedInTheWorkerBeforeTheyAreAdded)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("browsed");
    const auto gain = TestPlugins::installCopy ("VintaroTestGain", folder, "VintaroTestGain");
    const auto crash = TestPlugins::installCopy ("VintaroTestCrash", folder, "VintaroTestCrash");

    // A plug-in that crashes while examined takes only the worker down; it is refused and blacklisted.
    editor().addBrowsedFile (crash);
    auto [title, text] = alert();
    EXPECT_EQ (title, str (UiText::notAPluginTitle));
    EXPECT_EQ (text, str (UiText::notAPlugin));
    EXPECT_EQ (processor().getNumSlots(), 0);
    EXPECT_TRUE (processor().getKnownPluginList().getBlacklistedFiles().contains (crash.getFullPathName()));
    EditorSession::dismissAlerts();

    // A folder that is no plug-in bundle changes nothing and says nothing.
    editor().addBrowsedFile (folder);
    // There is no event to wait for when nothing should happen, so a late box gets this time to
    // show itself.
    EditorSession::settle (200);
    EXPECT_TRUE (EditorSession::openAlerts().isEmpty());

    // A good one is listed and added as the chain's last slot.
    editor().addBrowsedFile (gain);
    // The text after << is evaluated only if the assertion fails. It then adds the message of the
    // open box, if there is one, to the test output.
    ASSERT_EQ (processor().getNumSlots(), 1) << (EditorSession::openAlerts().isEmpty() ? juce::String() : alert().second);
    EXPECT_TRUE (EditorSession::openAlerts().isEmpty());
    // The two are the gain described in SetUp and the copy just browsed, which lies at another
    // path. The crashing file has not been listed.
    EXPECT_EQ (editor().getFilteredPlugins().size(), 2);
    // The browsed copy starts with its default state, which passes 0.25 through unchanged.
    EXPECT_NEAR (processConstant (processor(), 64, 64, 0.25f, 0.25f).getSample (0, 10), 0.25f, 1.0e-6f);
    folder.deleteRecursively();
}
