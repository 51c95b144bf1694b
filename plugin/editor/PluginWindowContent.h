#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the plug-in window shows: a slim bar with "学习宏…" (and, while a macro learns from
    this plug-in, what to do next) above the hosted plug-in's own editor, which it shows
    without owning and whose size it follows. Message thread only. */
class PluginWindowContent : public juce::Component, private juce::ComponentListener
{
public:
    static constexpr int barHeight = 28;

    /** The learn button was clicked: the caller offers the macros (or ends a learn) there. */
    std::function<void (juce::Rectangle<int> buttonScreenBounds)> onLearnClicked;

    explicit PluginWindowContent (juce::Component& pluginEditor);
    ~PluginWindowContent() override;

    /** The macro learning from this plug-in now, or 0. */
    void setLearning (int macro);
    juce::TextButton& getLearnButton() { return learnButton; }
    juce::Label& getHint() { return hint; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** The plug-in may go first (its editor is then deleted with it). */
    juce::Component::SafePointer<juce::Component> editor;
    juce::TextButton learnButton;
    juce::Label hint;
    int learningMacro = -1;

    void fitToEditor();
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    JUCE_DECLARE_NON_COPYABLE (PluginWindowContent)
};
