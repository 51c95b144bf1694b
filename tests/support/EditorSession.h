#pragma once

#include "plugin/editor/VintaroAudioProcessorEditor.h"
#include "support/DesktopInput.h"
#include "support/ProcessorHarness.h"

/** A processor with its editor in a real window on the test's desktop, as a host shows it,
    driven by real pointer and key events. Screenshots go to the build folder. */
class EditorSession
{
public:
    EditorSession();
    ~EditorSession();

    VintaroAudioProcessor& processor() { return *owner; }
    VintaroAudioProcessorEditor& editor() { return *view; }
    bool hasEditor() const { return view != nullptr; }

    /** Opens the editor in a window and waits until it is painted. */
    void open();
    /** Closes the window and deletes the editor, as a host does at any moment. */
    void close();

    /** Clicks the centre (or a point) of a component with the real pointer. */
    static void click (juce::Component&, std::optional<juce::Point<int>> local = {}, bool rightButton = false);
    /** Makes the component's window the active one, unless it is a pop-up menu's. */
    static void makeActive (juce::Component&);
    /** Waits until key presses reach the component (its window active, the focus in it). */
    static bool awaitKeyboardFocus (juce::Component&);
    /** Moves the pointer onto a point of a component once its window is where it seems to
        be; the point, in the screen's own pixels. */
    static juce::Point<int> aimAt (juce::Component&, juce::Point<int> local);
    /** A point of the editor's header that no control takes (between the title and the undo
        button), for a click that only makes the window the active one. */
    static juce::Point<int> quietHeaderPoint (VintaroAudioProcessorEditor&);
    /** Where a point of a component is on the screen, in the screen's own pixels. */
    static juce::Point<int> physicalScreenPoint (juce::Component&, juce::Point<int> local);
    /** Lets the editor run for a while (timers, repaints, posted calls). */
    static void settle (int milliseconds = 150);

    /** The editor's pixels on the screen, also written to the build folder as name + ".png". */
    juce::Image screenshot (const juce::String& name);
    static juce::Image grabComponent (juce::Component&, const juce::String& name);
    static juce::File screenshotFolder();

    /** The items of the newest pop-up menu on the screen (empty when none opens within a
        while), or of the newest one that does not hold the given item; a screenshot of the
        menu is written when a name is given. */
    static juce::Array<juce::Component*> openMenuItems (const juce::String& screenshotName = {},
                                                        juce::Component* notInMenuOf = nullptr);
    /** Points at an item that leads to a sub-menu and returns the sub-menu's items. */
    static juce::Array<juce::Component*> openSubmenuItems (juce::Component& parentItem, const juce::String& screenshotName = {});
    /** Points at a menu item, as a hand does, then clicks it (a menu ignores releases that
        come too soon after it opened). A failure of the test, touching nothing, once the menu
        has closed by itself. */
    static void chooseMenuItem (juce::Component& item);

    /** The framework's message boxes that are open, and closing them all. */
    static juce::Array<juce::AlertWindow*> openAlerts();
    static void dismissAlerts();

private:
    /** Lets the framework handle the window events it has read but not yet handled. */
    static void handleReadWindowEvents (juce::ComponentPeer&);
    std::unique_ptr<VintaroAudioProcessor> owner;

    std::unique_ptr<VintaroAudioProcessorEditor> view;
};
