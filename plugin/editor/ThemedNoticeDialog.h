#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A notice drawn in the editor's own style on top of the editor: an information sign, a
    heading, a message of up to eight lines and a button that dismisses it. Not modal; the
    editor sizes, places and deletes it. Message thread only. */
class ThemedNoticeDialog : public juce::Component,
                           public juce::Button::Listener
{
public:
    ThemedNoticeDialog (const juce::String& title, const juce::String& message);
    ~ThemedNoticeDialog() override;

    /** Called by the button and by Escape. */
    std::function<void()> onClose;

    void setButtonLookAndFeel (juce::LookAndFeel*);
    const juce::String& getTitle() const { return title; }
    const juce::String& getMessage() const { return message; }

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Escape closes the notice and is consumed; every other key is passed on. */
    bool keyPressed (const juce::KeyPress&) override;
    void buttonClicked (juce::Button*) override;

private:
    juce::String title;
    juce::String message;
    juce::TextButton okButton;

    void paintInfoSign (juce::Graphics&) const;
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemedNoticeDialog)
};
