#include "PluginEditorWindow.h"

PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::Component& content)
    : juce::DocumentWindow (title, juce::Colour (0xFF555555), juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);
    // The plug-in decides its size: the window follows it and the user cannot drag it.
    setContentNonOwned (&content, true);
    setResizable (false, false);
}
