/*
 * Shows an editor in a window that owns it and sizes itself to fit; the close button only calls
 * the given handler.
 */
#include "SlotEditorWindow.h"

SlotEditorWindow::SlotEditorWindow (juce::AudioProcessorEditor* editor, const juce::String& title, std::function<void()> closeHandler)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton),
      onClose (std::move (closeHandler))
{
    setUsingNativeTitleBar (true);
    setContentOwned (editor, true);
    setResizable (false, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
}

SlotEditorWindow::~SlotEditorWindow()
{
    // Deletes the editor while the window around it still exists.
    clearContentComponent();
}

void SlotEditorWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
