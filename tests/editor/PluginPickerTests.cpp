// The picker: a live filter over the known plug-ins, grouped by vendor, picking adds a slot.
#include "plugin/common/UiText.h"
#include "support/EditorSession.h"
#include "support/KeyboardInput.h"

#include <gtest/gtest.h>

using UiText::str;

namespace
{
/** A listed plug-in that only the picker sees (the known list keeps one entry per id). */
juce::PluginDescription withVendor (juce::PluginDescription d, const juce::String& name, const juce::String& vendor)
{
    d.name = name;
    d.manufacturerName = vendor;
    d.uniqueId = d.deprecatedUid = (int) (juce::DefaultHashFunctions::generateHash (name, 1 << 30) + 1);
    return d;
}

class PluginPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScanSettings::getFile ("PluginCache.xml").deleteFile();
        session = std::make_unique<EditorSession>();
        auto& known = session->processor().getKnownPluginList();
        known.addType (TestPlugins::describe ("VintaroTestMarker"));
        known.addType (TestPlugins::describe ("VintaroTestGain"));
        const auto gain = TestPlugins::describe ("VintaroTestGain");
        // Vendors that differ only in case are two groups; no vendor is "未知厂家".
        known.addType (withVendor (gain, "Big Gain", "acme"));
        known.addType (withVendor (gain, "Other Gain", "Acme"));
        known.addType (withVendor (gain, "Loose Gain", ""));
    }

    void TearDown() override { session.reset(); }

    VintaroAudioProcessorEditor& editor() { return session->editor(); }
    PluginTreePanelComponent& tree() { return editor().getPluginTree(); }

    juce::StringArray visibleRows()
    {
        juce::StringArray texts;
        const auto& plugins = session->processor().getKnownPluginList().getTypes();
        for (const auto& row : tree().getRows())
            texts.add (row.isHeader ? "[" + tree().getVendors()[row.vendorIndex] + "]" : plugins[row.pluginIndex].name);
        return texts;
    }

    std::unique_ptr<EditorSession> session;
};
} // namespace

TEST_F (PluginPickerTest, TypingFiltersPickingAddsAndAClickElsewhereCloses)
{
    SKIP_WITHOUT_DESKTOP();
    session->open();
    session->click (editor().getPicker());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return tree().isVisible(); }))
        << editor().isTreeOpen() << " " << juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().toString() << " "
        << editor().getPicker().getScreenBounds().toString() << " " << (juce::Component::getCurrentlyModalComponent() != nullptr);
    // Vendors that differ only in case are two groups, in either order.
    auto headers = visibleRows();
    headers.sort (false);
    juce::StringArray expected { "[acme]", "[Acme]", "[Vintaro Test]" };
    expected.add ("[" + str (UiText::unknownVendor) + "]");
    expected.sort (false);
    EXPECT_EQ (headers, expected);

    // Opening a group shows its plug-ins in name order.
    const int vintaroHeader = visibleRows().indexOf ("[Vintaro Test]");
    session->click (tree(), juce::Point<int> (60, 4 + 26 * vintaroHeader + 13));
    EXPECT_EQ (visibleRows()[vintaroHeader + 1], "Vintaro Test Gain");
    EXPECT_EQ (visibleRows()[vintaroHeader + 2], "Vintaro Test Marker");

    // The vendor filter matches the raw vendor: "acme" finds both Acme groups, opened.
    DesktopInput::typeText ("acme");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return visibleRows().size() == 4; })) << visibleRows().joinIntoString (",");
    EXPECT_TRUE (visibleRows().contains ("Big Gain") && visibleRows().contains ("Other Gain"));

    for (int i = 0; i < 4; ++i)
        KeyboardInput::press ("BackSpace");
    DesktopInput::typeText ("mark");
    ASSERT_TRUE (pumpMessagesUntil ([this] { return visibleRows().size() == 2; })) << visibleRows().joinIntoString (",");
    EXPECT_EQ (visibleRows(), juce::StringArray ({ "[Vintaro Test]", "Vintaro Test Marker" }));
    EXPECT_EQ (editor().getFilteredPlugins().size(), 1);
    EXPECT_EQ (tree().getHeight(), 2 * 26 + 8);
    session->screenshot ("picker-open");

    // Picking adds it, clears the text and closes the panel; the marker is heard.
    session->click (tree(), juce::Point<int> (60, 4 + 26 + 13));
    ASSERT_EQ (session->processor().getNumSlots(), 1);
    EXPECT_EQ (session->processor().getSlotDisplayName (0), "Vintaro Test Marker");
    EXPECT_FALSE (tree().isVisible());
    EXPECT_FALSE (editor().isTreeOpen());
    EXPECT_EQ (editor().getPicker().getText(), "");
    EXPECT_FLOAT_EQ (processConstant (session->processor(), 64, 64, 0.0f, 0.0f).getSample (0, 10), 1.0f);

    // A click anywhere else closes the panel.
    session->click (editor().getPicker());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return tree().isVisible(); }));
    session->click (editor(), editor().getRampCardArea().getBottomLeft() + juce::Point<int> (300, -20));
    EXPECT_FALSE (tree().isVisible()) << editor().isTreeOpen() << " " << visibleRows().joinIntoString (",");
}

TEST_F (PluginPickerTest, TheWheelScrollsTheOpenPanelByWholeRows)
{
    SKIP_WITHOUT_DESKTOP();
    auto& known = session->processor().getKnownPluginList();
    const auto gain = TestPlugins::describe ("VintaroTestGain");
    for (int i = 0; i < 30; ++i)
        known.addType (withVendor (gain, "Gain " + juce::String (i).paddedLeft ('0', 2), "Vendor " + juce::String (i)));
    session->open();
    session->click (editor().getPicker());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return tree().isVisible(); }));
    ASSERT_GT (tree().getRows().size(), tree().getVisibleRows());

    DesktopInput::wheel (EditorSession::physicalScreenPoint (tree(), tree().getLocalBounds().getCentre()), -1);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return tree().getScrollOffset() > 0; }));
    DesktopInput::wheel (EditorSession::physicalScreenPoint (tree(), tree().getLocalBounds().getCentre()), 10);
    ASSERT_TRUE (pumpMessagesUntil ([this] { return tree().getScrollOffset() == 0; }));
}

TEST_F (PluginPickerTest, PanelRulesWithoutTheDesktop)
{
    const auto gain = TestPlugins::describe ("VintaroTestGain");
    for (int i = 0; i < 10; ++i)
        session->processor().getKnownPluginList().addType (withVendor (gain, "G" + juce::String (i), "V" + juce::String (i)));
    session->open();
    auto& panel = tree();

    // A small wheel step still moves one row; the offset stays inside the list.
    editor().getPicker().onPopupRequest();
    panel.setSize (300, 26 * 3 + 8);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.01f;
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &panel, &panel, juce::Time(), {}, juce::Time(), 1, false);
    panel.mouseWheelMove (event, wheel);
    EXPECT_EQ (panel.getScrollOffset(), 1);
    wheel.deltaY = -100.0f;
    panel.mouseWheelMove (event, wheel);
    EXPECT_EQ (panel.getScrollOffset(), panel.getRows().size() - 3);

    // Rows under points, and a pick whose index is out of range does nothing.
    EXPECT_EQ (panel.rowAt ({ 10, -1 }), -1);
    EXPECT_EQ (panel.rowAt ({ 10, 4 }), panel.getScrollOffset());
    editor().pickPlugin (99);
    EXPECT_EQ (session->processor().getNumSlots(), 0);

    // An empty known list leaves the picker disabled and the panel shut.
    session->close();
    session->processor().getKnownPluginList().clear();
    session->open();
    EXPECT_FALSE (editor().getPicker().isEnabled());
    editor().getPicker().onPopupRequest();
    EXPECT_FALSE (tree().isVisible());
}
