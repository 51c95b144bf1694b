#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ScanSettings;
class VintaroAudioProcessor;

/** The frame of the small panels that edit one of the user's scan lists: a title, the list,
    an add button that opens a file chooser, a remove button and a close button. Every change
    goes straight to the processor's ScanSettings, which writes the list's file.

    Subclasses say which list they edit, what a chosen file adds and what lies between the
    title and the list. Message thread only. */
class ListEditorDialog : public juce::Component,
                         public juce::ListBoxModel,
                         public juce::Button::Listener
{
public:
    ~ListEditorDialog() override;

    /** Called by the close button and by a click outside the dialog while it is modal. */
    std::function<void()> onClose;

    /** Copies the list from the processor again and redraws it. */
    void refreshList();
    /** What the file chooser returns: adds it when it is the right kind, else changes nothing. */
    virtual void addChosen (const juce::File& chosen) = 0;
    void setButtonsLookAndFeel (juce::LookAndFeel*);

    void paint (juce::Graphics&) override;
    void resized() override;
    void inputAttemptWhenModal() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void buttonClicked (juce::Button*) override;

protected:
    struct Setup
    {
        const char* title; // UTF-8, as all texts here
        const char* addText;
        const char* removeText;
        int addWidth; // at the row's left edge
        const char* chooserTitle;
        const char* chooserPatterns;
        int chooserFlags;
    };

    ListEditorDialog (VintaroAudioProcessor&, const Setup&);
    ScanSettings& settings() const;

private:
    VintaroAudioProcessor& processor;
    const Setup setup;
    juce::StringArray items;
    juce::Label title;
    juce::ListBox list;
    juce::TextButton addButton, removeButton, closeButton;
    std::unique_ptr<juce::FileChooser> chooser;

    virtual juce::StringArray readList() const = 0;
    virtual void removeEntry (const juce::String& entry) = 0;
    /** Takes what lies between the title and the list from the top of area. */
    virtual void layoutBelowTitle (juce::Rectangle<int>& area) = 0;

    void layoutButtonRow (juce::Rectangle<int> row);
    void launchChooser();
    void removeSelected();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListEditorDialog)
};
