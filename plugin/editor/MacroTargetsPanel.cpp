/*
 * Shows the targets of one macro at a time and edits their ranges. refresh copies the targets from
 * the processor into entries, and the list box then has refreshComponentForRow fill a row
 * component for each visible entry. The callbacks of a row carry its index; applyRange and
 * removeRow look that index up in entries, call the processor and refresh, so the rows end up
 * showing what the processor holds.
 */
#include "MacroTargetsPanel.h"

#include "PanelLook.h"
#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

using UiText::str;

namespace
{
// Rounds to whole percents: 0.256 shows as 26%, so the text can be coarser than the stored value.
juce::String percent (float value) { return juce::String (juce::roundToInt (value * 100.0f)) + "%"; }

/** One target: "slot · parameter", 最小 [0%], 最大 [100%], 移除. */
class TargetRow : public juce::Component
{
public:
    std::function<void (bool isMin, const juce::String&)> onRangeEdited;
    std::function<void()> onRemove;

    TargetRow()
    {
        for (auto* label : { &name, &minCaption, &maxCaption })
        {
            addAndMakeVisible (*label);
            label->setColour (juce::Label::textColourId, label == &name ? PanelLook::ink : PanelLook::mutedInk);
            label->setFont (juce::Font (label == &name ? 13.0f : 11.0f));
            label->setInterceptsMouseClicks (false, false);
        }
        minCaption.setText (str (UiText::macroRangeMin), juce::dontSendNotification);
        maxCaption.setText (str (UiText::macroRangeMax), juce::dontSendNotification);
        for (auto* field : { &minField, &maxField })
        {
            addAndMakeVisible (*field);
            field->setEditable (true);
            field->setJustificationType (juce::Justification::centred);
            field->setFont (juce::Font (12.0f));
            field->setColour (juce::Label::textColourId, PanelLook::ink);
            field->setColour (juce::Label::outlineColourId, PanelLook::line);
            field->setColour (juce::Label::backgroundColourId, juce::Colours::white);
            // A label calls this when an edit is committed, not on each key. The field's address
            // tells which end of the range was edited.
            field->onTextChange = [this, field] {
                if (onRangeEdited)
                    onRangeEdited (field == &minField, field->getText());
            };
        }
        addAndMakeVisible (removeButton);
        removeButton.setButtonText (str (UiText::removeItem));
        removeButton.onClick = [this] { if (onRemove) onRemove(); };
    }

    void show (const MacroMappings::Entry& e)
    {
        auto text = e.slotName + str (u8" · ") + e.parameterName;
        // A target whose parameter was not found still gets a row, with a note after its name, and
        // can be removed like the others.
        if (! e.found)
            text << " " << str (UiText::parameterNotFound);
        name.setText (text, juce::dontSendNotification);
        name.setTooltip (text);
        // Sent without notification, or showing an entry would count as an edit and write the
        // rounded value back through onRangeEdited.
        minField.setText (percent (e.minValue), juce::dontSendNotification);
        maxField.setText (percent (e.maxValue), juce::dontSendNotification);
    }

    juce::Button& getRemoveButton() { return removeButton; }

    void resized() override
    {
        // Cut from the right, so the name takes what is left: the fixed parts use 232 pixels and
        // the margins 12, which leaves 256 in a row 500 wide.
        auto area = getLocalBounds().reduced (6, 3);
        removeButton.setBounds (area.removeFromRight (56));
        area.removeFromRight (8);
        maxField.setBounds (area.removeFromRight (52));
        maxCaption.setBounds (area.removeFromRight (30));
        area.removeFromRight (4);
        minField.setBounds (area.removeFromRight (52));
        minCaption.setBounds (area.removeFromRight (30));
        name.setBounds (area);
    }

private:
    juce::Label name, minCaption, maxCaption, minField, maxField;
    juce::TextButton removeButton;
};
} // namespace

MacroTargetsPanel::MacroTargetsPanel (VintaroAudioProcessor& p) : processor (p)
{
    setAlwaysOnTop (true);
    addAndMakeVisible (title);
    title.setText (str (UiText::macroPanelTitle), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (16.0f, juce::Font::plain));
    title.setColour (juce::Label::textColourId, PanelLook::ink);

    addAndMakeVisible (macroBox);
    // Item ids equal macro numbers, so onChange can pass the selected id on directly. They start
    // at 1 because a combo box uses id 0 for no selection.
    for (int n = 1; n <= 16; ++n)
        macroBox.addItem (str (UiText::macroParameterHead) + juce::String (n), n);
    macroBox.onChange = [this] { showMacro (macroBox.getSelectedId()); };

    addAndMakeVisible (list);
    list.setModel (this);
    PanelLook::styleList (list, 30);

    // Added hidden; refresh decides whether it shows.
    addChildComponent (emptyHint);
    emptyHint.setText (str (UiText::noMacroTargets), juce::dontSendNotification);
    emptyHint.setJustificationType (juce::Justification::centred);
    emptyHint.setFont (juce::Font (12.0f));
    emptyHint.setColour (juce::Label::textColourId, PanelLook::mutedInk);
    emptyHint.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (closeButton);
    closeButton.setButtonText (str (UiText::closeDialog));
    closeButton.addListener (this);

    setSize (560, 400);
    // Comes last because it selects in the box and fills the list, which have to be set up by
    // then.
    showMacro (1);
}

// The list must drop its model before it is destroyed itself, since the model is this panel.
MacroTargetsPanel::~MacroTargetsPanel() { list.setModel (nullptr); }

void MacroTargetsPanel::showMacro (int number)
{
    // Out-of-range numbers go to the nearest macro: 0 becomes 1 and 20 becomes 16.
    macro = juce::jlimit (1, 16, number);
    // Without notification, since onChange would call showMacro again.
    macroBox.setSelectedId (macro, juce::dontSendNotification);
    refresh();
}

void MacroTargetsPanel::refresh()
{
    // Replaced before updateContent, because getNumRows and refreshComponentForRow read entries
    // during that call.
    entries = processor.getMacroMappings().list (macro);
    emptyHint.setVisible (entries.empty());
    list.updateContent();
    list.repaint();
}

void MacroTargetsPanel::setButtonsLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    closeButton.setLookAndFeel (lookAndFeel);
    macroBox.setLookAndFeel (lookAndFeel);
}

// The list box gives up existing and takes ownership of what is returned, so a component that is
// not returned has to be deleted here. Otherwise a row is reused and filled again.
juce::Component* MacroTargetsPanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
    {
        delete existing;
        return nullptr;
    }
    // existing is null for a new row; the cast then gives null and the delete below does nothing.
    auto* targetRow = dynamic_cast<TargetRow*> (existing);
    if (targetRow == nullptr)
    {
        delete existing;
        targetRow = new TargetRow();
        targetRow->getRemoveButton().setLookAndFeel (&closeButton.getLookAndFeel());
    }
    targetRow->show (entries[(size_t) row]);
    juce::Component::SafePointer<MacroTargetsPanel> self (this);
    // Set again on each call, because a reused component may now stand for another row index. The
    // SafePointer covers a callback that runs after the panel is gone.
    targetRow->onRangeEdited = [self, row] (bool isMin, const juce::String& text) {
        if (self != nullptr)
            self->applyRange (row, isMin, text);
    };
    targetRow->onRemove = [self, row] {
        // The row is deleted by the refresh: after its click has been handled.
        juce::MessageManager::callAsync ([self, row] { if (self != nullptr) self->removeRow (row); });
    };
    return targetRow;
}

std::optional<double> MacroTargetsPanel::parsePercent (const juce::String& text)
{
    // " 50 % " becomes "50" and gives 0.5; "150" is limited to 1.0 and "-20" to 0.0. Empty text or
    // text with letters gives no value.
    const auto number = text.trim().trimCharactersAtEnd ("% ").trim();
    if (number.isEmpty() || ! number.containsOnly ("0123456789.-+"))
        return std::nullopt;
    return juce::jlimit (0.0, 1.0, number.getDoubleValue() / 100.0);
}

void MacroTargetsPanel::applyRange (int row, bool isMin, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;
    const auto& e = entries[(size_t) row];
    // Just the edited end changes. The other is sent back from entries at full precision, not from
    // its rounded text: a new minimum of 30 with a maximum of 0.256 sends 0.3 and 0.256. The two
    // are not put in order, as a minimum above the maximum is allowed.
    if (const auto value = parsePercent (text))
        processor.setMacroTargetRange (e.slotUid, macro, e.parameterId, isMin ? *value : e.minValue,
                                       isMin ? e.maxValue : *value);
    refresh(); // shows what holds now (a refused text goes back to the kept value)
}

void MacroTargetsPanel::removeRow (int row)
{
    // This runs from a posted message, so the list may have become shorter since the click; an
    // index past the end is ignored.
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;
    const auto e = entries[(size_t) row];
    processor.removeMacroTarget (e.slotUid, macro, e.parameterId);
    refresh();
}

//============================================================================== frame
void MacroTargetsPanel::paint (juce::Graphics& g)
{
    PanelLook::paintFrame (g, getLocalBounds());
}

void MacroTargetsPanel::resized()
{
    // At 560 by 400 the margins leave 528 by 368. The title, box and gaps take 70 from the top,
    // the button row and its gap 42 from the bottom, so the list is 256 high.
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (28));
    area.removeFromTop (6);
    macroBox.setBounds (area.removeFromTop (26).withSizeKeepingCentre (140, 26));
    area.removeFromTop (10);
    closeButton.setBounds (area.removeFromBottom (32).removeFromRight (90));
    area.removeFromBottom (10);
    list.setBounds (area);
    // The hint lies over the list's own area, where it shows when there are no rows.
    emptyHint.setBounds (area.reduced (12));
}

void MacroTargetsPanel::inputAttemptWhenModal()
{
    // JUCE calls this when the user clicks outside the panel while it is modal, which counts as
    // closing it.
    if (onClose)
        onClose();
}

void MacroTargetsPanel::buttonClicked (juce::Button* button)
{
    if (button == &closeButton && onClose)
        onClose();
}
