#pragma once

#include "HotkeyButton.h"
#include "HotkeyCaptureComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class SceneControl;

/** The strip of eight scene buttons below the editor's footer: a click recalls the scene (the
    one last recalled is lit, scenes never stored are faded); the right-click menu stores the
    current state, renames, sets the transition time, sets or clears a system-wide hotkey (in
    the ramp card's capture panel, shown over the editor) and learns or clears a MIDI note.

    It holds no scene state: a 10 Hz timer reads the scenes and repaints a button only when
    what it shows changed. Message thread only; the dialogs it opens are its own and close
    with it. */
class SceneStrip : public juce::Component, private juce::Timer
{
public:
    static constexpr int stripHeight = 44;
    static constexpr int buttonGap = 6;

    explicit SceneStrip (SceneControl& scenes);
    ~SceneStrip() override;

    HotkeyButton& button (int number) { return *buttons[(size_t) number - 1]; }
    /** Opens the scene's menu at a screen position (what a right click does). */
    void showMenu (int number, juce::Point<int> screenPosition);
    HotkeyCaptureComponent* getHotkeyCapture() const noexcept { return capture.get(); }
    /** Reads the scenes now (the timer does it ten times a second). */
    void refresh();

    void resized() override;

private:
    enum MenuItem
    {
        storeItem = 1,
        renameItem,
        timeItem,
        hotkeyItem,
        clearHotkeyItem,
        noteItem,
        clearNoteItem
    };

    SceneControl& scenes;
    std::array<std::unique_ptr<HotkeyButton>, 8> buttons;
    std::unique_ptr<HotkeyCaptureComponent> capture;
    std::unique_ptr<juce::AlertWindow> dialog;

    void timerCallback() override { refresh(); }
    void menuChosen (int number, int item);
    void askText (int number, bool forTime);
    void beginHotkeyCapture (int number);
    juce::String tooltipFor (int number) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneStrip)
};
