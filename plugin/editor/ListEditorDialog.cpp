/*
 * Shows a snapshot of a list of strings and turns button clicks into edits of the stored list.
 * refreshList copies what readList returns into items, and the list box callbacks draw from that
 * copy. Remove calls removeEntry and refreshes here, while Add opens an asynchronous file chooser
 * and passes its result to addChosen, after which this class does not refresh by itself.
 */
#include "ListEditorDialog.h"

#include "PanelLook.h"
#include "plugin/common/UiText.h"
#include "plugin/processor/VintaroAudioProcessor.h"

// The list stays empty here: readList is pure virtual and cannot reach the subclass while the base
// is being constructed, so refreshList has to be called later.
ListEditorDialog::ListEditorDialog (VintaroAudioProcessor& p, const Setup& s) : processor (p), setup (s)
{
    setAlwaysOnTop (true);

    addAndMakeVisible (title);
    title.setText (UiText::str (setup.title), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (16.0f, juce::Font::plain));
    title.setColour (juce::Label::textColourId, PanelLook::ink);

    addAndMakeVisible (list);
    list.setModel (this);
    PanelLook::styleList (list, 24);

    addButton.setButtonText (UiText::str (setup.addText));
    removeButton.setButtonText (UiText::str (setup.removeText));
    closeButton.setButtonText (UiText::str (UiText::closeDialog));
    for (auto* button : { &addButton, &removeButton, &closeButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
}

ListEditorDialog::~ListEditorDialog()
{
    // Detaches the model before the members are destroyed, so the list cannot ask a half-destroyed
    // dialog for rows.
    list.setModel (nullptr);
}

ScanSettings& ListEditorDialog::settings() const
{
    return processor.getScanSettings();
}

void ListEditorDialog::refreshList()
{
    // Must come before updateContent, which asks getNumRows for the new count.
    items = readList();
    list.updateContent();
    repaint();
}

void ListEditorDialog::setButtonsLookAndFeel (juce::LookAndFeel* buttonLookAndFeel)
{
    for (auto* button : { &addButton, &removeButton, &closeButton })
        button->setLookAndFeel (buttonLookAndFeel);
}

//============================================================================== drawing
void ListEditorDialog::paint (juce::Graphics& g)
{
    PanelLook::paintFrame (g, getLocalBounds());
}

int ListEditorDialog::getNumRows()
{
    return items.size();
}

void ListEditorDialog::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask to paint rows past the last item.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;
    if (selected)
        g.fillAll (PanelLook::accent.withAlpha (0.25f));
    g.setColour (PanelLook::ink);
    g.setFont (juce::Font (13.0f));
    g.drawText (items[row], 8, 0, width - 16, height, juce::Justification::centredLeft, true);
}

void ListEditorDialog::resized()
{
    auto area = getLocalBounds().reduced (16);
    title.setBounds (area.removeFromTop (28));
    // The subclass cuts its strip off area by reference; the button row and the list share what
    // remains.
    layoutBelowTitle (area);
    layoutButtonRow (area.removeFromBottom (32));
    area.removeFromBottom (10);
    list.setBounds (area);
}

void ListEditorDialog::layoutButtonRow (juce::Rectangle<int> row)
{
    // Cut from the right: in a row 400 wide, Close starts at 310 and Remove spans 202 to 302.
    closeButton.setBounds (row.removeFromRight (90));
    row.removeFromRight (8);
    removeButton.setBounds (row.removeFromRight (100));
    addButton.setBounds (row.removeFromLeft (setup.addWidth));
}

//============================================================================== actions
void ListEditorDialog::inputAttemptWhenModal()
{
    if (onClose)
        onClose();
}

void ListEditorDialog::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
        launchChooser();
    else if (button == &removeButton)
        removeSelected();
    else if (button == &closeButton && onClose)
        onClose();
}

void ListEditorDialog::launchChooser()
{
    // launchAsync returns at once, so the chooser has to live in a member until the user answers.
    chooser = std::make_unique<juce::FileChooser> (UiText::str (setup.chooserTitle), juce::File(),
                                                   setup.chooserPatterns, true);
    // The chooser may return after the dialog was closed.
    juce::Component::SafePointer<ListEditorDialog> self (this);
    chooser->launchAsync (setup.chooserFlags, [self] (const juce::FileChooser& finished)
    {
        // After a cancel getResult is an empty File, so addChosen has to cope with one.
        if (self != nullptr)
            self->addChosen (finished.getResult());
    });
}

void ListEditorDialog::removeSelected()
{
    // The row is -1 when nothing is selected, which the range check turns into no action.
    const auto row = list.getSelectedRow();
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;
    removeEntry (items[row]);
    refreshList();
}
