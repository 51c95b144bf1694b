/*
 * Stacks a learn bar on top of a plug-in editor that belongs to someone else and sizes itself from
 * that editor. As a component listener it hears the editor resize and calls fitToEditor(), whose
 * setSize() leads to resized(), which puts the editor back under the bar.
 */
#include "PluginWindowContent.h"

#include "PanelLook.h"
#include "plugin/common/UiText.h"

using UiText::str;

namespace
{
constexpr int minWidth = 260;
} // namespace

PluginWindowContent::PluginWindowContent (juce::Component& pluginEditor) : editor (&pluginEditor)
{
    addAndMakeVisible (learnButton);
    learnButton.onClick = [this] {
        if (onLearnClicked)
            onLearnClicked (learnButton.getScreenBounds());
    };
    addAndMakeVisible (hint);
    hint.setFont (juce::Font (12.0f));
    hint.setColour (juce::Label::textColourId, PanelLook::ink);
    hint.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (pluginEditor);
    pluginEditor.addComponentListener (this);
    // learningMacro starts at -1, so 0 counts as a change here and the button gets its first text.
    setLearning (0);
    fitToEditor();
}

PluginWindowContent::~PluginWindowContent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        removeChildComponent (editor);
    }
}

void PluginWindowContent::setLearning (int macro)
{
    if (macro == learningMacro)
        return;
    learningMacro = macro;
    learnButton.setButtonText (str (macro > 0 ? UiText::cancelLearnItem : UiText::learnMacroMenu));
    hint.setText (macro > 0 ? str (UiText::learningMacroHead) + juce::String (macro) + str (UiText::learningMacroTail) : juce::String(),
                  juce::dontSendNotification);
}

void PluginWindowContent::fitToEditor()
{
    // An editor of 200 by 300 gives 260 by 328: the minimum width keeps room for the bar.
    if (editor != nullptr)
        setSize (juce::jmax (minWidth, editor->getWidth()), barHeight + editor->getHeight());
}

void PluginWindowContent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // resized() moves the editor, which calls back here; ignoring pure moves keeps that from
    // starting another fit.
    if (wasResized)
        fitToEditor();
}

void PluginWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (PanelLook::face);
    g.setColour (PanelLook::line);
    g.fillRect (0, barHeight - 1, getWidth(), 1);
}

void PluginWindowContent::resized()
{
    auto bar = getLocalBounds().removeFromTop (barHeight).reduced (4, 3);
    learnButton.setBounds (bar.removeFromLeft (80));
    bar.removeFromLeft (8);
    hint.setBounds (bar);
    if (editor != nullptr)
        editor->setTopLeftPosition (0, barHeight);
}
