#pragma once

#include "plugin/processor/MacroMappings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VintaroAudioProcessor;

/** The small panel that lists one host macro's targets ("宏目标"): each target's slot and
    parameter, its range as two editable percentages (min above max turns it around) and a
    remove button. Looks like the other panels. Message thread only. */
class MacroTargetsPanel : public juce::Component,
                          public juce::ListBoxModel,
                          private juce::Button::Listener
{
public:
    explicit MacroTargetsPanel (VintaroAudioProcessor&);
    ~MacroTargetsPanel() override;

    /** Called by the close button and by a click outside the panel while it is modal. */
    std::function<void()> onClose;

    void showMacro (int macro);
    int getMacro() const noexcept { return macro; }
    /** Reads the targets from the processor again. */
    void refresh();
    const std::vector<MacroMappings::Entry>& getEntries() const noexcept { return entries; }
    /** The row component of a target (tests), or none. */
    juce::Component* getRowComponent (int row) const { return list.getComponentForRowNumber (row); }
    void setButtonsLookAndFeel (juce::LookAndFeel*);

    void paint (juce::Graphics&) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    int getNumRows() override { return (int) entries.size(); }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

    /** "50%" and "50" are one half; anything else is none. */
    static std::optional<double> parsePercent (const juce::String& text);

private:
    VintaroAudioProcessor& processor;
    int macro = 1;
    std::vector<MacroMappings::Entry> entries;
    juce::Label title, emptyHint;
    juce::ComboBox macroBox;
    juce::ListBox list;
    juce::TextButton closeButton;

    void buttonClicked (juce::Button*) override;
    void applyRange (int row, bool isMin, const juce::String& text);
    void removeRow (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroTargetsPanel)
};
