/*
 * Shows the scenes as a row of buttons and turns clicks and menu choices into calls on
 * SceneControl. refresh() is the one place that copies scene state to the buttons; the timer, a
 * click, a menu choice and the dialogs' callbacks all go through it. Scene numbers run from 1,
 * while the button array starts at 0. Menus, the text dialog and the capture panel finish
 * asynchronously, so their callbacks hold a SafePointer and do nothing once the strip is gone.
 */
#include "SceneStrip.h"

#include "plugin/common/UiText.h"
#include "plugin/processor/SceneControl.h"

using UiText::str;

namespace
{
constexpr float storedAlpha = 1.0f, emptyAlpha = 0.55f;
constexpr int refreshHz = 10;
} // namespace

SceneStrip::SceneStrip (SceneControl& s) : scenes (s)
{
    for (int n = 1; n <= (int) buttons.size(); ++n)
    {
        auto& b = buttons[(size_t) n - 1];
        b = std::make_unique<HotkeyButton>();
        // A click must not flip the lit state itself: refresh() sets it from the recalled scene,
        // so the button shows what SceneControl reports.
        b->setClickingTogglesState (false);
        b->onClick = [this, n] { scenes.recall (n); refresh(); };
        b->onRightClick = [this, n] (juce::Point<int> at) { showMenu (n, at); };
        addAndMakeVisible (*b);
    }
    refresh();
    startTimerHz (refreshHz);
}

SceneStrip::~SceneStrip()
{
    stopTimer();
    // The modal state is ended before the panel is deleted. Its onDone is not called on this path,
    // so no hotkey is set.
    if (capture != nullptr)
        capture->exitModalState (0);
    capture.reset();
    dialog.reset();
}

void SceneStrip::resized()
{
    auto area = getLocalBounds().withTrimmedBottom (14).withTrimmedTop (4);
    const int n = (int) buttons.size();
    // The gaps are taken off first and the rest is divided in whole pixels. At 600 px with eight
    // buttons, (600 - 42) / 8 gives 69 px each, and the 6 px left over stay empty at the right
    // edge.
    const int width = (area.getWidth() - buttonGap * (n - 1)) / n;
    for (auto& b : buttons)
    {
        b->setBounds (area.removeFromLeft (width));
        area.removeFromLeft (buttonGap);
    }
}

void SceneStrip::refresh()
{
    // Each property is compared before it is set, so a tick on which nothing changed causes no
    // repaint.
    const int recalled = scenes.getRecalled();
    for (int n = 1; n <= (int) buttons.size(); ++n)
    {
        auto& b = *buttons[(size_t) n - 1];
        // A scene learning its note says so until the note comes.
        const bool learning = scenes.getLearningNote() == n;
        const auto name = learning ? scenes.nameOf (n) + " ..." : scenes.nameOf (n);
        if (b.getButtonText() != name)
            b.setButtonText (name);
        if (b.getToggleState() != (recalled == n))
            b.setToggleState (recalled == n, juce::dontSendNotification);
        const float alpha = scenes.isStored (n) ? storedAlpha : emptyAlpha;
        if (b.getAlpha() != alpha)
            b.setAlpha (alpha);
        if (const auto tip = tooltipFor (n); b.getTooltip() != tip)
            b.setTooltip (tip);
    }
}

juce::String SceneStrip::tooltipFor (int number) const
{
    // Learning comes first, then the hint for an empty scene; only a stored scene that is not
    // learning gets the full line. The hotkey and the note are added just when they are set, so
    // the text may end after the time in ms.
    if (scenes.getLearningNote() == number)
        return str (UiText::sceneLearningNote);
    if (! scenes.isStored (number))
        return str (UiText::sceneEmptyTip);
    juce::String tip = scenes.nameOf (number) + " · " + juce::String (juce::roundToInt (scenes.transitionMsOf (number))) + " ms";
    if (const auto key = scenes.hotkeyOf (number); key.keyCode != 0)
        tip << " · " << key.getDisplayText();
    if (const auto note = scenes.noteOf (number); note.isSet())
        tip << " · " << note.describe();
    return tip;
}

void SceneStrip::showMenu (int number, juce::Point<int> screenPosition)
{
    juce::PopupMenu menu;
    menu.addItem (storeItem, str (UiText::storeSceneItem));
    menu.addItem (renameItem, str (UiText::renameSceneItem));
    menu.addItem (timeItem, str (UiText::sceneTimeItem) + "  (" + juce::String (juce::roundToInt (scenes.transitionMsOf (number))) + " ms)");
    menu.addSeparator();
    menu.addItem (hotkeyItem, str (UiText::sceneHotkeyItem));
    menu.addItem (clearHotkeyItem, str (UiText::clearSceneHotkeyItem), scenes.hotkeyOf (number).keyCode != 0);
    menu.addItem (noteItem, str (UiText::sceneNoteItem));
    menu.addItem (clearNoteItem, str (UiText::clearSceneNoteItem), scenes.noteOf (number).isSet());
    juce::Component::SafePointer<SceneStrip> self (this);
    // The menu returns at once and reports later, with 0 when it is dismissed; that is why the
    // item ids start at 1.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 }),
                        [self, number] (int item) {
                            if (self != nullptr && item > 0)
                                self->menuChosen (number, item);
                        });
}

void SceneStrip::menuChosen (int number, int item)
{
    switch (item)
    {
        case storeItem: scenes.store (number); break;
        case renameItem: askText (number, false); break;
        case timeItem: askText (number, true); break;
        case hotkeyItem: beginHotkeyCapture (number); break;
        case clearHotkeyItem: scenes.clearHotkey (number); break;
        case noteItem: scenes.learnNote (number); break;
        case clearNoteItem: scenes.clearNote (number); break;
        default: break;
    }
    refresh();
}

void SceneStrip::askText (int number, bool forTime)
{
    dialog = std::make_unique<juce::AlertWindow> (scenes.nameOf (number), str (forTime ? UiText::sceneTimeTitle : UiText::sceneNameTitle),
                                                  juce::MessageBoxIconType::NoIcon, this);
    // The field starts with the current value, so confirming it unchanged keeps the name, or the
    // time rounded to whole milliseconds.
    dialog->addTextEditor ("text", forTime ? juce::String (juce::roundToInt (scenes.transitionMsOf (number))) : scenes.nameOf (number));
    dialog->addButton (str (UiText::ok), 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (str (UiText::cancel), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<SceneStrip> self (this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([self, number, forTime] (int result) {
        if (self == nullptr || self->dialog == nullptr)
            return;
        const auto text = self->dialog->getTextEditorContents ("text");
        // Text that does not start with a number reads as 0 here, so "abc" asks for a transition
        // of 0 ms, while "250 ms" gives 250.
        if (result == 1 && forTime)
            self->scenes.setTransitionMs (number, text.trim().getDoubleValue());
        else if (result == 1)
            self->scenes.rename (number, text);
        self->refresh();
        // The window is deleted after its callback returns, not inside it.
        juce::MessageManager::callAsync ([self] { if (self != nullptr) self->dialog.reset(); });
    }));
}

void SceneStrip::beginHotkeyCapture (int number)
{
    // The panel goes into the parent because the strip is only 44 px high and would clip it. While
    // one capture is open, a second request is ignored.
    auto* host = getParentComponent() != nullptr ? getParentComponent() : this;
    if (capture != nullptr)
        return;
    capture = std::make_unique<HotkeyCaptureComponent> (str (UiText::sceneHotkeyItem) + " — " + scenes.nameOf (number),
                                                        str (UiText::sceneHotkeyHint));
    auto* panel = capture.get();
    host->addAndMakeVisible (*panel);
    panel->setCentrePosition (host->getWidth() / 2, host->getHeight() / 2);
    juce::Component::SafePointer<SceneStrip> self (this);
    panel->onDone = [self, panel, number] (const HotkeyCombo& combo, bool cancelled) {
        if (self == nullptr)
            return;
        panel->exitModalState (0);
        if (! cancelled)
            self->scenes.setHotkey (number, combo);
        // The panel's own key handler is running: it goes once that returns.
        juce::MessageManager::callAsync ([self] { if (self != nullptr) self->capture.reset(); });
        self->refresh();
    };
    // The last argument keeps JUCE from deleting the panel when its modal state ends, since the
    // unique_ptr owns it.
    panel->enterModalState (true, nullptr, false);
    panel->grabKeyboardFocus();
}
