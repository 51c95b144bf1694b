// The editor as a user meets it: a real window on the test's desktop (Xvfb with a window
// manager, or Wine's desktop), real pointer and key events, screenshots in the build folder.
#include "plugin/common/UiText.h"
#include "plugin/common/CjkTypeface.h"
#include "support/EditorSession.h"
#include "support/KeyboardInput.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* name : { "ScanPaths.txt", "Blacklist.txt", "PluginCache.xml", "ScanManifest.txt", "EditorTrace.log" })
            ScanSettings::getFile (name).deleteFile();
        session = std::make_unique<EditorSession>();
    }

    void TearDown() override { session.reset(); }

    VintaroAudioProcessor& processor() { return session->processor(); }
    VintaroAudioProcessorEditor& editor() { return session->editor(); }

    void addSlots (int n)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestMarker")));
    }

    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (EditorTest, TheWindowGrowsWithTheChainBeyondFourSlots)
{
    struct Case { int slots, height, rackHeight; };
    for (const auto c : { Case { 0, 684, 176 }, Case { 4, 684, 176 }, Case { 5, 688, 180 } })
    {
        while (processor().getNumSlots() < c.slots)
            addSlots (1);
        session->open();
        EXPECT_EQ (editor().getWidth(), 620) << c.slots;
        EXPECT_EQ (editor().getHeight(), c.height) << c.slots;
        EXPECT_EQ (editor().getRackArea(), juce::Rectangle<int> (20, 54, 216, c.rackHeight)) << c.slots;
        EXPECT_EQ (editor().getPickerCardArea(), juce::Rectangle<int> (246, 54, 354, c.rackHeight)) << c.slots;
        session->close();
    }

    // A slot added while the editor is open resizes it at the next tick.
    session->open();
    addSlots (1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return editor().getHeight() == 720; }));
}

TEST_F (EditorTest, TheEmptyEditorShowsItsColoursAndChineseTexts)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    const auto shot = session->screenshot ("editor-empty");
    ASSERT_EQ (shot.getWidth(), 620);
    ASSERT_EQ (shot.getHeight(), 684);

    // The title runs from sky blue on its left to rose on its right.
    const auto title = PixelChecks::inkColours (shot, editor().getHeaderArea().withSizeKeepingCentre (200, 28));
    ASSERT_GT (title.size(), 20);
    EXPECT_TRUE (PixelChecks::isBluish (PixelChecks::average (title, 0.0f, 0.15f)));
    EXPECT_TRUE (PixelChecks::isPinkish (PixelChecks::average (title, 0.85f, 1.0f)));

    // Each card's outline carries its accent.
    const auto edgeOf = [&shot] (juce::Rectangle<int> card) { return shot.getPixelAt (card.getX(), card.getCentreY()); };
    EXPECT_TRUE (PixelChecks::isPinkish (edgeOf (editor().getRackArea())));
    EXPECT_TRUE (PixelChecks::isBluish (edgeOf (editor().getPickerCardArea())));
    EXPECT_TRUE (PixelChecks::isLilac (edgeOf (editor().getRampCardArea())));

    // "链上没有插件" is drawn in its own colour, as glyphs.
    const auto rack = editor().getRackArea();
    const auto textArea = rack.withSizeKeepingCentre (rack.getWidth() - 40, 20);
    EXPECT_LT (PixelChecks::distance (PixelChecks::darkest (shot, textArea), juce::Colour (0xFFDCC4D0)), 40);
    EXPECT_GE (PixelChecks::countInkColumns (shot, textArea), 40);
}

TEST_F (EditorTest, ChineseTextsAreDrawnAsGlyphsNotBoxes)
{
    CjkTypeface::installAsDefault();
    ASSERT_NE (CjkTypeface::chosenName(), "") << "no font with Chinese glyphs is installed";

    // Two different characters give two different shapes; missing glyphs would give the
    // same box (or nothing) for both.
    const auto chain = PixelChecks::renderText (str (u8"链"));
    const auto plugin = PixelChecks::renderText (str (u8"插"));
    EXPECT_GT (PixelChecks::inkPixels (chain), 30);
    EXPECT_GT (PixelChecks::inkPixels (plugin), 30);
    EXPECT_GT (PixelChecks::differingPixels (chain, plugin), 30);
    // Latin letters still come out of the same face.
    EXPECT_GT (PixelChecks::differingPixels (PixelChecks::renderText ("A"), PixelChecks::renderText ("B")), 10);
}

TEST_F (EditorTest, FourSlotsAndTheTraceOfTheEditorsLife)
{
    addSlots (4);
    session->open();
    if (DesktopInput::isAvailable())
        session->screenshot ("editor-4-slots");
    EXPECT_EQ (editor().getTargetSlotIndex(), 0);
    session->close();

    juce::StringArray lines;
    lines.addLines (ScanSettings::getFile ("EditorTrace.log").loadFileAsString());
    juce::StringArray events;
    for (const auto& line : lines)
        for (auto* event : { "editor ctor begin", "editor: after updatePluginList", "editor: after rebuildChainRack",
                             "editor ctor end", "editor first paint", "editor dtor begin" })
            if (line.endsWith (event))
                events.add (event);
    juce::StringArray expected { "editor ctor begin", "editor: after updatePluginList", "editor: after rebuildChainRack", "editor ctor end" };
    if (DesktopInput::isAvailable())
        expected.add ("editor first paint");
    expected.add ("editor dtor begin");
    EXPECT_EQ (events, expected);
}

TEST_F (EditorTest, MonoSwitchFoldsTheSignalAndNamesItsState)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    auto* mono = dynamic_cast<juce::TextButton*> (PixelChecks::findButton (editor(), str (UiText::monoOff)));
    ASSERT_NE (mono, nullptr);
    session->click (*mono);
    EXPECT_TRUE (processor().isMonoProcessing());
    EXPECT_EQ (mono->getButtonText(), str (UiText::monoOn));
    const auto out = processConstant (processor(), 64, 64, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), out.getSample (1, 10));
}

TEST_F (EditorTest, TheAlignmentSwitchSitsBesideTheChannelSwitchAndTheFooterShowsTheTotalLatency)
{
    SKIP_WITHOUT_DESKTOP();
    ASSERT_TRUE (processor().addPluginToChain (TestPlugins::describe ("VintaroTestLatency"))); // 100 samples
    session->open();
    auto* mono = PixelChecks::findButton (editor(), str (UiText::monoOff));
    auto* align = dynamic_cast<juce::TextButton*> (PixelChecks::findButton (editor(), str (UiText::alignOn)));
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (align, nullptr); // a new instance aligns
    EXPECT_EQ (align->getY(), mono->getY());
    EXPECT_EQ (align->getHeight(), mono->getHeight());
    EXPECT_EQ (align->getX(), mono->getRight() + 8);

    session->click (*align);
    EXPECT_FALSE (processor().isAligningLatency());
    EXPECT_EQ (align->getButtonText(), str (UiText::alignOff));

    // A change made elsewhere (a restored project) shows in the switch.
    processor().setAlignLatency (true);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return align->getButtonText() == str (UiText::alignOn); }));

    // The chain's total latency ("总延迟 …ms") is drawn at the right of the footer row.
    EditorSession::settle (200);
    const auto shot = session->screenshot ("editor-footer-latency");
    const double ms = 100 * 1000.0 / processor().getChainSampleRate();
    EXPECT_EQ (editor().getTotalLatencyText(), str (UiText::totalLatencyHead) + juce::String (ms, 1) + " ms");
#if ! JUCE_WINDOWS
    // Wine's screen read-back may still show the frame from before the text; its words are
    // asserted above on both systems.
    const auto row = align->getBounds().withX (align->getRight() + 8).withRight (editor().getWidth() - 20);
    EXPECT_GT (PixelChecks::countInkColumns (shot, row.withTrimmedLeft (row.getWidth() - 90)), 20);
#else
    juce::ignoreUnused (shot);
#endif
}

TEST_F (EditorTest, AtTwiceTheScaleTheWholeWindowIsDrawnSharp)
{
    SKIP_WITHOUT_DESKTOP();
    struct ScaleBack
    {
        ~ScaleBack() { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    } scaleBack;
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    session->open();

    // The same colours in the same places, twice as large; the footer at the bottom is there.
    // Wine's read-back of a window can lag its painting by a frame on a busy machine: the
    // picture is taken again until the title's colours are in it, for a few seconds at most.
    const auto twice = [] (juce::Rectangle<int> r) { return r * 2; };
    const auto titleArea = twice (editor().getHeaderArea().withSizeKeepingCentre (200, 28));
    juce::Image shot;
    bool titleBlue = false, titlePink = false;
    pumpMessagesUntil ([&] {
        shot = session->screenshot ("editor-scale-2");
        if (shot.getWidth() != 1240 || shot.getHeight() != 1368)
            return false;
        const auto title = PixelChecks::inkColours (shot, titleArea);
        titleBlue = PixelChecks::isBluish (PixelChecks::average (title, 0.0f, 0.15f));
        titlePink = PixelChecks::isPinkish (PixelChecks::average (title, 0.85f, 1.0f));
        return titleBlue && titlePink;
    }, 5000);
    ASSERT_EQ (shot.getWidth(), 1240);
    ASSERT_EQ (shot.getHeight(), 1368);
    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (user.contains (editor().getScreenBounds())) << editor().getScreenBounds().toString();
    EXPECT_TRUE (titleBlue);
    EXPECT_TRUE (titlePink);
    EXPECT_TRUE (PixelChecks::isPinkish (shot.getPixelAt (2 * editor().getRackArea().getX() + 1, 2 * editor().getRackArea().getCentreY())));
    EXPECT_GE (PixelChecks::countInkColumns (shot, { 300, 1180, 500, 40 }), 100);
}

TEST_F (EditorTest, TheEmptyEditorStillLooksLikeItsReferencePicture)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    const auto shot = session->screenshot ("editor-reference-check");

    // Loosely: fonts and anti-aliasing may differ, the layout and the colours may not.
    for (const auto& area : { editor().getHeaderArea(), editor().getRackArea(), editor().getPickerCardArea(), editor().getRampCardArea() })
        EXPECT_LT (PixelChecks::differenceFromReference (shot, "editor-empty", area), 10.0) << area.toString();
}
