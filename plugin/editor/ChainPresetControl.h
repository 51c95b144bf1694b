#pragma once

#include "PresetNameDialog.h"
#include "plugin/presets/ChainPresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CustomLookAndFeel;
class VintaroAudioProcessor;

/** The chain presets at the left of the editor's header: a button that shows the preset the
    chain came from (with a trailing "*" once the chain differs from it) and opens the menu of
    the presets in the library, with saving under a name, saving to and loading from a chosen
    file and opening the library's folder. Loading and saving go through the processor; what
    fails is told through onNotice and changes nothing.

    Message thread only. It owns its name dialog (shown over its parent, the editor) and its
    file chooser; both die with it. */
class ChainPresetControl : public juce::Component,
                           private juce::Button::Listener
{
public:
    ChainPresetControl (VintaroAudioProcessor&, CustomLookAndFeel&);
    ~ChainPresetControl() override;

    /** A notice for the editor to show (title, text). */
    std::function<void (const juce::String&, const juce::String&)> onNotice;

    /** Timer: the button follows the processor's preset and its changes. */
    void refresh();
    void showMenu();
    /** Replaces the chain with the file's preset, or tells why not. */
    void loadFile (const juce::File&);
    /** Saves the chain into the library under name (replacing a preset of that name). */
    void saveNamed (const juce::String& name);
    void openNameDialog();

    juce::TextButton& getButton() { return button; }
    PresetNameDialog* getNameDialog() const { return nameDialog.get(); }
    const ChainPresetLibrary& getLibrary() const { return library; }

    /** What the button reads: the preset's name ("*" after it while the chain differs), or
        the control's caption without a preset. */
    static juce::String buttonText (const juce::String& presetName, bool modified);

    void resized() override;

private:
    static constexpr int saveItem = 1, saveAsItem = 2, loadFileItem = 3, openFolderItem = 4, firstPresetItem = 100;

    VintaroAudioProcessor& processor;
    CustomLookAndFeel& lookAndFeel;
    ChainPresetLibrary library;
    juce::TextButton button;
    std::unique_ptr<PresetNameDialog> nameDialog;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String shownName;
    bool shownModified = false, shownOnce = false;
    /** The presets the open menu lists, by item id - firstPresetItem. */
    std::vector<juce::File> menuFiles;

    void buttonClicked (juce::Button*) override;
    void addFolder (juce::PopupMenu& menu, const ChainPresetLibrary::Folder& folder, const juce::String& current);
    void applyMenuChoice (int result);
    void closeNameDialog();
    void saveToFile (const juce::File&);
    void chooseFileToSave();
    void chooseFileToLoad();

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChainPresetControl)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainPresetControl)
};
