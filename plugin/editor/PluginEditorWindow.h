#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The desktop window around a hosted plug-in's own editor. It shows the editor without
    owning it; the close button only asks its owner to close it. Message thread only. */
class PluginEditorWindow : public juce::DocumentWindow
{
public:
    std::function<void()> onClose;

    PluginEditorWindow (const juce::String& title, juce::Component& content);

    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditorWindow)
};
