// The chain rack (a row per slot) and the window that shows a hosted plug-in's own editor.
#include "VintaroAudioProcessorEditor.h"

#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

namespace
{
constexpr float audibleMix = 0.001f;
}

// Searches by the index each row holds. Returns null when no row has it, as for -1, so callers
// test the result. The pointer is good only until the next rebuildChainRack.
ChainSlotRowComponent* VintaroAudioProcessorEditor::getRow (int index) const
{
    for (const auto& row : slotRows)
        if (row->getSlotIndex() == index)
            return row.get();
    return nullptr;
}

// Deletes every row and creates new ones from the processor's state. A row's own callback must not
// call this directly, since the row would be destroyed while its handler runs; setUpRow posts such
// work instead.
void VintaroAudioProcessorEditor::rebuildChainRack()
{
    // Records which state of the chain the rows show; startRenamingSlot compares it to find out
    // whether they are out of date.
    lastChainGeneration = processor.getChainGeneration();
    for (auto& row : slotRows)
        rackView.getRowHolder().removeChildComponent (row.get());
    slotRows.clear();

    for (int i = 0; i < processor.getNumSlots(); ++i)
    {
        // The last argument marks the row whose window is open, so openEditorSlot has to be
        // corrected before a rebuild, not after it.
        auto row = std::make_unique<ChainSlotRowComponent> (i, processor.getSlotDisplayName (i), processor.isSlotEnabled (i),
                                                            processor.isSlotFadeEnabled (i), i == openEditorSlot);
        row->setRampActive (processor.getSlotCurrentMix (i) > audibleMix);
        row->setMissing (processor.isSlotMissing (i));
        row->setCrashed (processor.isSlotCrashed (i));
        row->setLoading (processor.isSlotLoading (i));
        row->setTooSlow (processor.isSlotTooSlow (i));
        row->setStateTooLarge (processor.isSlotStateTooLarge (i));
        row->setRampNumber (processor.getSlotRampNumber (i));
        showFigures (*row);
        setUpRow (*row);
        rackView.getRowHolder().addAndMakeVisible (*row);
        slotRows.push_back (std::move (row));
    }

    refreshTargetBox();
    fitToScreen();
    repaint();
}

void VintaroAudioProcessorEditor::showRowInRack (int index)
{
    if (auto* row = getRow (index))
        rackView.keepInView (*row);
}

// Connects a row to the editor. Handlers that leave the rows in place act directly; those that may
// rebuild the rack or open a menu go through later.
void VintaroAudioProcessorEditor::setUpRow (ChainSlotRowComponent& row)
{
    row.getFadeButton().setLookAndFeel (&customLookAndFeel);
    row.getMenuButton().setLookAndFeel (&customLookAndFeel);

    // Anything that may delete rows runs after the row's own handler has returned.
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    // Posts the call to the message loop and drops it if the editor has been deleted by then. Each
    // handler passes its indices by value, so nothing in the call refers to the row.
    const auto later = [self] (std::function<void (VintaroAudioProcessorEditor&)> call)
    {
        juce::MessageManager::callAsync ([self, call]
        {
            if (self != nullptr)
                call (*self);
        });
    };
    row.onOpenEditor = [later] (int i) { later ([i] (VintaroAudioProcessorEditor& e) { e.toggleEditorWindow (i); }); };
    row.onEnabledChanged = [this, later] (int i, bool on)
    {
        // The processor is switched at once; only closing the window is put off, because that
        // rebuilds the rack.
        processor.setSlotEnabled (i, on);
        if (on)
            return;
        // A window still waiting to open for this slot is called off, or it would appear after the
        // slot was disabled.
        if (pendingEditorSlot == i)
            pendingEditorSlot = -1;
        // Checked again when the posted call runs: another window may have been opened meanwhile,
        // and that one must stay.
        if (openEditorSlot == i)
            later ([i] (VintaroAudioProcessorEditor& e) { if (e.openEditorSlot == i) e.closePluginEditorWindow(); });
    };
    row.onFadeToggle = [this] (int i)
    {
        // Toggles the processor's value, not the button's; the button is then set from what the
        // processor reports.
        processor.setSlotFadeEnabled (i, ! processor.isSlotFadeEnabled (i));
        targetSlotUid = processor.getSlotUid (i); // the slot just armed becomes the ramp's target
        refreshTargetBox();
        if (auto* r = getRow (i))
            r->updateFadeButton (processor.isSlotFadeEnabled (i));
    };
    row.onMenu = [later] (int i, juce::Rectangle<int> bounds) { later ([i, bounds] (VintaroAudioProcessorEditor& e) { e.showRowMenu (i, bounds); }); };
    // Can run directly because a rename changes the label's text and keeps the row.
    row.onRenameCommit = [this] (int i, const juce::String& text) { applySlotRename (i, text); };
    row.onMoveRequested = [later] (int from, int to) { later ([from, to] (VintaroAudioProcessorEditor& e) { e.moveSlotTo (from, to); }); };
}

// Updates the existing rows in place, which keeps their controls alive. Missing and enabled states
// are not touched here; rebuildChainRack sets those.
void VintaroAudioProcessorEditor::refreshRows()
{
    for (auto& row : slotRows)
    {
        const int i = row->getSlotIndex();
        row->updateFadeButton (processor.isSlotFadeEnabled (i));
        row->setRampActive (processor.getSlotCurrentMix (i) > audibleMix);
        row->setCrashed (processor.isSlotCrashed (i));
        row->setLoading (processor.isSlotLoading (i));
        row->setTooSlow (processor.isSlotTooSlow (i));
        row->setStateTooLarge (processor.isSlotStateTooLarge (i));
        row->setRampNumber (processor.getSlotRampNumber (i));
        showFigures (*row);
    }
    // A sandbox's editor window closes in its own process (or with the sandbox).
    if (auto* sandbox = processor.getSlotSandbox (openEditorSlot); sandbox != nullptr && ! sandbox->isSandboxEditorOpen())
    {
        // Reset before the rebuild so that the row is no longer drawn as open. This stands after
        // the loop because rebuilding inside it would destroy the rows being walked.
        openEditorSlot = -1;
        rebuildChainRack();
    }
}

void VintaroAudioProcessorEditor::showFigures (ChainSlotRowComponent& row)
{
    const int i = row.getSlotIndex();
    row.setFigures (processor.getSlotLatencySamples (i), processor.getChainSampleRate(), processor.updateSlotLoad (i));
}

// The label gets the name read back from the processor, so it shows what was stored even if that
// differs from the typed text.
void VintaroAudioProcessorEditor::applySlotRename (int index, const juce::String& text)
{
    processor.setSlotDisplayName (index, text);
    if (auto* row = getRow (index))
        row->getNameLabel().setText (processor.getSlotDisplayName (index), juce::dontSendNotification);
    refreshTargetBox();
}

//============================================================================== row menu and moves
void VintaroAudioProcessorEditor::showRowMenu (int index, juce::Rectangle<int> screenBounds)
{
    // The ids given here are the ones applyRowMenuChoice tests, so both must change together. Ramp
    // numbers and macros use ranges above their own bases.
    juce::PopupMenu menu;
    menu.setLookAndFeel (&customLookAndFeel);
    menu.addItem (1, str (u8"重命名"));
    // Remembered for the callback: if the setting changes while the menu is open, the choice still
    // does what its text said.
    const bool sandboxed = processor.isSlotSandboxChosen (index);
    menu.addItem (3, str (sandboxed ? UiText::runInHost : UiText::runInSandbox));
    if (processor.isSlotCrashed (index))
        menu.addItem (4, str (UiText::reloadSlot));
    if (processor.isSlotFadeEnabled (index))
        menu.addSubMenu (str (UiText::rampNumberMenu), rampNumberMenu (index));
    addMacroItems (menu, index);
    menu.addSeparator();
    menu.addItem (2, str (u8"移除"));
    // The chain may change while the menu is open (a host's undo, a restore, another
    // instance's removal): the choice goes to the slot the menu was opened for, wherever it
    // is by then, and to no other when it has gone.
    const int slotUid = processor.getSlotUid (index);
    juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenBounds), [self, slotUid, sandboxed] (int result)
    {
        if (self != nullptr)
            self->applyRowMenuChoice (result, slotUid, sandboxed);
    });
}

void VintaroAudioProcessorEditor::applyRowMenuChoice (int result, int slotUid, bool wasSandboxed)
{
    // Turns the lasting uid back into the slot's present index; a negative one means the slot has
    // gone and the choice is dropped.
    const int index = processor.findSlotByUid (slotUid);
    if (result == 0 || index < 0)
        return;
    // Renaming gets the uid, not the index, because it may wait for the focus while slots move.
    // Further down, rampNumberItemBase + 3 sets ramp number 3, and ids not matched here go to
    // applyMacroChoice, which ignores those it does not know.
    if (result == 1)
        startRenamingSlot (slotUid, focusWaitTries);
    else if (result == 2)
        removeSlotFromMenu (index);
    else if (result == 3)
        setSlotSandboxedFromMenu (index, ! wasSandboxed); // what the item said when it was chosen
    else if (result == 4)
        reloadSlotFromMenu (index);
    else if (result > rampNumberItemBase && result <= rampNumberItemBase + 16)
        processor.setSlotRampNumber (index, result - rampNumberItemBase);
    else
        applyMacroChoice (result, index);
}

juce::PopupMenu VintaroAudioProcessorEditor::rampNumberMenu (int index)
{
    // The host's "渐变 N" parameters; a number another slot has says whose it is (choosing it
    // swaps the two).
    juce::PopupMenu numbers;
    const int own = processor.getSlotRampNumber (index);
    for (int n = 1; n <= 16; ++n)
    {
        auto text = str (UiText::rampParameterHead) + juce::String (n);
        // The slot's own number gets a tick, not a name. With slot 0 on number 2, the menu for
        // slot 1 shows slot 0's name beside 2 and leaves that item selectable.
        if (const int holder = processor.findSlotByRampNumber (n); holder >= 0 && holder != index)
            text << str (u8"（") << processor.getSlotDisplayName (holder) << str (u8"）");
        numbers.addItem (rampNumberItemBase + n, text, true, n == own);
    }
    return numbers;
}

// Calls itself through a timer until some component has the focus, with one try fewer each time.
// When the tries run out it starts the renaming anyway.
void VintaroAudioProcessorEditor::startRenamingSlot (int slotUid, int triesLeft)
{
    // A pop-up menu takes the system's keyboard focus from the window, which may not get it
    // back by itself; when it does, the framework gives it to a control of its own choosing.
    // The window asks for it first, and the name field takes it once the window has it.
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr && triesLeft > 0)
    {
        // Only the first call, with the full number of tries, asks for the focus; the later ones
        // just wait for it.
        if (auto* peer = getPeer(); peer != nullptr && triesLeft == focusWaitTries)
            peer->grabFocus();
        juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
        juce::Timer::callAfterDelay (focusWaitMs, [self, slotUid, triesLeft]
        {
            if (self != nullptr)
                self->startRenamingSlot (slotUid, triesLeft - 1);
        });
        return;
    }
    if (processor.getChainGeneration() != lastChainGeneration)
        rebuildChainRack(); // the rows may still show the chain from before a change
    // If the slot was removed during the wait, the lookup finds no row and nothing happens.
    if (auto* row = getRow (processor.findSlotByUid (slotUid)))
    {
        rackView.keepInView (*row);
        row->startRenaming();
    }
}

// Keeps openEditorSlot on the same plug-in: with the window of slot 3 open, removing slot 1 makes
// it 2. With no window open it is -1, and neither branch applies.
void VintaroAudioProcessorEditor::removeSlotFromMenu (int index)
{
    // A hosted editor must be deleted before the plug-in it belongs to, so the window closes
    // before removeSlot.
    if (index == openEditorSlot)
        closePluginEditorWindow();
    else if (index < openEditorSlot)
        --openEditorSlot;
    processor.removeSlot (index);
    rebuildChainRack();
}

void VintaroAudioProcessorEditor::setSlotSandboxedFromMenu (int index, bool sandboxed)
{
    if (index == openEditorSlot)
        closePluginEditorWindow();
    // Taken before the change, so a failure message names the slot as the user knew it.
    const auto name = processor.getSlotDisplayName (index);
    const bool ok = processor.setSlotSandboxed (index, sandboxed);
    // Rebuilt on failure too, since showSlotChangeResult does not do it.
    rebuildChainRack();
    showSlotChangeResult (ok, name);
}

void VintaroAudioProcessorEditor::reloadSlotFromMenu (int index)
{
    const bool ok = processor.reloadSlot (index);
    rebuildChainRack();
    showSlotChangeResult (ok, processor.getSlotDisplayName (index));
}

void VintaroAudioProcessorEditor::moveSlotTo (int from, int to)
{
    const int last = processor.getNumSlots() - 1;
    // Limits the target to the chain: with five slots, 9 becomes 4 and -2 becomes 0.
    const int target = to < 0 ? 0 : juce::jmin (to, last);
    // The move was posted, so the chain may have shrunk since; a source index outside it moves
    // nothing.
    if (target != from && juce::isPositiveAndBelow (from, processor.getNumSlots()))
    {
        // Slots between the two places shift by one, and openEditorSlot follows. Moving 1 to 3
        // turns an open 2 into 1; moving 3 to 1 turns an open 1 into 2.
        processor.moveSlot (from, target);
        // The open window stays with its plug-in.
        if (openEditorSlot == from)
            openEditorSlot = target;
        else if (from < openEditorSlot && openEditorSlot <= target)
            --openEditorSlot;
        else if (target <= openEditorSlot && openEditorSlot < from)
            ++openEditorSlot;
    }
    rebuildChainRack(); // also puts a dragged row back when nothing moved
    showRowInRack (target);
}

//============================================================================== plug-in editor windows
void VintaroAudioProcessorEditor::toggleEditorWindow (int index)
{
    if (index == openEditorSlot)
        closePluginEditorWindow();
    else
        openPluginEditorWindow (index);
}

// Shows one plug-in window at a time: the earlier one is closed before the new instance is looked
// up.
void VintaroAudioProcessorEditor::openPluginEditorWindow (int index)
{
    pendingEditorSlot = -1;
    if (index == openEditorSlot)
        return;
    closePluginEditorWindow();
    auto* instance = processor.getSlotInstance (index);
    // Without an instance, as for a placeholder, no slot is marked as open.
    if (instance == nullptr)
        return;

    // Set before the rebuild below, which draws this slot's row as open.
    openEditorSlot = index;
    if (auto* sandbox = dynamic_cast<SandboxedPluginInstance*> (instance))
    {
        // Its editor is a window of the sandbox process.
        sandbox->showSandboxEditor (true);
    }
    else if (auto* pluginEditor = instance->createEditorIfNeeded())
    {
        // Remembered apart from the window because destroyPluginEditorWindow deletes the editor
        // itself.
        hostedEditor = pluginEditor;
        editorWindowContent = std::make_unique<PluginWindowContent> (*pluginEditor);
        editorWindowContent->getLearnButton().setLookAndFeel (&customLookAndFeel);
        editorWindow = std::make_unique<PluginEditorWindow> (processor.getSlotDisplayName (index), *editorWindowContent);
        juce::Component::SafePointer<VintaroAudioProcessorEditor> self (this);
        // The window can stay open while its slot moves, so the learn button carries the uid and
        // not the index.
        editorWindowContent->onLearnClicked = [self, slotUid = processor.getSlotUid (index)] (juce::Rectangle<int> at)
        {
            if (self != nullptr)
                self->showWindowLearnMenu (slotUid, at);
        };
        editorWindow->onClose = [self]
        {
            // Posted because the close request comes from the window itself, which closing
            // deletes.
            juce::MessageManager::callAsync ([self] { if (self != nullptr) self->closePluginEditorWindow(); });
        };
        const auto screen = getScreenBounds();
        // Opens 10 pixels to the right of this editor with the tops level: a right edge at 900
        // puts it at 910.
        editorWindow->setTopLeftPosition (screen.getRight() + 10, screen.getY());
        editorWindow->setVisible (true);
    }
    rebuildChainRack();
    showRowInRack (index);
}

void VintaroAudioProcessorEditor::destroyPluginEditorWindow()
{
    // The window goes before the editor it shows.
    editorWindow.reset();
    editorWindowContent.reset();
    // The pointer is null if no editor was created or it has already been deleted, which avoids
    // deleting it twice.
    if (auto* pluginEditor = hostedEditor.getComponent())
        delete pluginEditor;
    hostedEditor = nullptr;
}

void VintaroAudioProcessorEditor::closePluginEditorWindow()
{
    // Done while openEditorSlot still names the slot; after the reset below the sandbox could not
    // be found through it.
    if (auto* sandbox = processor.getSlotSandbox (openEditorSlot))
        sandbox->showSandboxEditor (false);
    destroyPluginEditorWindow();
    // With no window open the rack is left alone, so opening a first window rebuilds it once, not
    // twice.
    if (openEditorSlot != -1)
    {
        openEditorSlot = -1;
        rebuildChainRack();
    }
}
