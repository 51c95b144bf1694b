#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The sandboxed plug-in's own editor in a window of the sandbox, with the system's title bar.
    Closing it asks the owner (onClose), which deletes the window. Message thread only. */
class SlotEditorWindow : public juce::DocumentWindow
{
public:
    SlotEditorWindow (juce::AudioProcessorEditor* editor, const juce::String& title, std::function<void()> onClose);
    ~SlotEditorWindow() override;

    void closeButtonPressed() override;

private:
    std::function<void()> onClose;
};
