#pragma once

#include "ChainPresetControl.h"
#include "ChainRackView.h"
#include "ChainSlotRowComponent.h"
#include "CustomLookAndFeel.h"
#include "HotkeyButton.h"
#include "HotkeyCaptureComponent.h"
#include "NoPopupComboBox.h"
#include "PluginEditorWindow.h"
#include "MacroTargetsPanel.h"
#include "PluginTreePanelComponent.h"
#include "PluginWindowContent.h"
#include "SceneStrip.h"
#include "ThemedNoticeDialog.h"
#include "BlacklistComponent.h"
#include "ScanPathsComponent.h"
#include "plugin/import/StudioOneChainImport.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VintaroAudioProcessor;

/** The plug-in's window: a 620 px wide panel whose height follows the slot count up to what
    the screen holds (then the rack scrolls), with the header, the chain rack, the plug-in card
    (picker and discovery buttons), the ramp card, a footer and the strip of scene buttons
    (SceneStrip). It holds no chain state: it polls the processor at 30 Hz and writes back only
    through processor operations. It owns every window it opens (notices, dialogs, choosers),
    which die with it.

    Message thread only. Its sources, by concern:
    - VintaroAudioProcessorEditor.cpp: construction, layout, painting, the timer, buttons;
    - VintaroAudioProcessorEditorPicker.cpp: the picker, its panel and "browse";
    - VintaroAudioProcessorEditorRack.cpp: the rack rows and the plug-ins' editor windows;
    - VintaroAudioProcessorEditorRamp.cpp: the ramp card and its hotkeys;
    - VintaroAudioProcessorEditorMessages.cpp: notices, load results, the chain import and dropped presets;
    - VintaroAudioProcessorEditorHistory.cpp: undo and redo (keys and the header's menu). */
class VintaroAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Button::Listener,
                                    public juce::ComboBox::Listener,
                                    public juce::Slider::Listener,
                                    public juce::FileDragAndDropTarget,
                                    public juce::Timer
{
public:
    static constexpr int editorWidth = 620;

    explicit VintaroAudioProcessorEditor (VintaroAudioProcessor&);
    ~VintaroAudioProcessorEditor() override;

    /** 620 × (484 + max(156, 32 × rows)) with the scene strip below: the size when the screen holds it. */
    static juce::Rectangle<int> sizeForSlots (int numSlots);
    /** The rack card's height for that many rows, all in view. */
    static int rackBandHeight (int numSlots);
    /** Room the host's window frame and its own bars take above and below the editor. */
    static constexpr int hostFrameAllowance = 80;
    /** Tests: the height of the screen's usable area, as on a smaller screen (0: the display's). */
    void setScreenHeightForTests (int userAreaHeight);
    static juce::String buildTimeText();
    static void useLightDefaultLook();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback() override;
    /** Ctrl+Z undoes the last edit of the chain, Ctrl+Shift+Z and Ctrl+Y redo it. */
    bool keyPressed (const juce::KeyPress&) override;
    /** A chain preset dropped onto the editor is loaded. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //============================================================================== operations
    void updatePluginList();
    void refreshPluginTree();
    void rebuildChainRack();
    void refreshTargetBox();
    void refreshLinkBox();
    void loadTargetValues();
    void updateHotkeyButtonTexts();
    void applySlotRename (int index, const juce::String& text);
    void openPluginEditorWindow (int index);
    void closePluginEditorWindow();
    void beginHotkeyCapture (bool start, int index);
    void showNotice (const juce::String& title, const juce::String& message);
    void showLoadResult (bool success, const juce::String& name);
    /** After a slot moved into or out of a sandbox, or was reloaded: the failure or the notice. */
    void showSlotChangeResult (bool success, const juce::String& name);
    void updateMonoButtonText();
    /** The footer's switches and total latency follow the processor (a restore may change them). */
    void refreshFooter();
    void updatePluginCountText();
    void openScanPathsDialog();
    void openBlacklistDialog();
    /** Parses a Studio One file, lets the user pick a chain when there are several, imports it. */
    void importStudioOneFile (const juce::File&);
    void importChain (const StudioOneChainImport::Chain&);
    /** What the picker's panel does with a pick and the browse button with a chosen file. */
    void pickPlugin (int index);
    void addBrowsedFile (const juce::File&);

    //============================================================================== what the user sees (tests)
    NoPopupComboBox& getPicker() { return pluginPicker; }
    PluginTreePanelComponent& getPluginTree() { return *pluginTree; }
    bool isTreeOpen() const { return treeOpen; }
    const juce::Array<juce::PluginDescription>& getFilteredPlugins() const { return filteredPlugins; }
    juce::Label& getStatusLabel() { return statusLabel; }
    ThemedNoticeDialog* getNoticeDialog() const { return noticeDialog.get(); }
    ScanPathsComponent* getScanPathsDialog() const { return scanPathsDialog.get(); }
    BlacklistComponent* getBlacklistDialog() const { return blacklistDialog.get(); }
    MacroTargetsPanel* getMacroPanel() const { return macroPanel.get(); }
    /** The targets panel, showing the macro's targets. */
    void openMacroPanel (int macro);
    PluginWindowContent* getPluginWindowContent() const { return editorWindowContent.get(); }
    CustomLookAndFeel& getCustomLookAndFeel() { return customLookAndFeel; }
    ChainPresetControl& getPresetControl() { return presetControl; }
    juce::Rectangle<int> getRackArea() const { return rackArea; }
    ChainRackView& getRackView() { return rackView; }
    juce::Rectangle<int> getPickerCardArea() const { return pickerCardArea; }
    juce::Rectangle<int> getRampCardArea() const { return rampCardArea; }
    juce::Rectangle<int> getHeaderArea() const { return headerArea; }
    juce::TextButton& getHistoryButton() { return historyButton; }
    int getTargetSlotIndex() const { return targetSlotIndex; }
    int getNumRows() const { return (int) slotRows.size(); }
    ChainSlotRowComponent* getRow (int index) const;
    int getOpenEditorSlot() const { return openEditorSlot; }
    PluginEditorWindow* getEditorWindow() const { return editorWindow.get(); }
    juce::AudioProcessorEditor* getHostedEditor() const { return hostedEditor.getComponent(); }
    HotkeyCaptureComponent* getHotkeyCapture() const { return hotkeyCapture.get(); }
    HotkeyButton& getStartButton() { return startButton; }
    /** What the footer says of the chain's total latency ("总延迟 2.1 ms"); empty without any. */
    juce::String getTotalLatencyText() const;
    HotkeyButton& getStopButton() { return stopButton; }
    juce::ComboBox& getTargetBox() { return targetBox; }
    juce::ComboBox& getLinkBox() { return linkBox; }
    juce::Slider& getWetDryKnob() { return wetDryKnob; }
    juce::Slider& getFadeInSlider() { return fadeInSlider; }
    juce::Slider& getFadeOutSlider() { return fadeOutSlider; }
    SceneStrip& getSceneStrip() { return *sceneStrip; }

private:
    VintaroAudioProcessor& processor;
    juce::Array<juce::PluginDescription> filteredPlugins;
    juce::Array<juce::PluginDescription> allPlugins;
    NoPopupComboBox pluginPicker;
    std::unique_ptr<PluginTreePanelComponent> pluginTree;
    bool treeOpen = false;
    bool suppressFilterEvents = false;
    juce::TextButton refreshButton;
    juce::TextButton browseButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TextButton scanPathsButton;
    std::unique_ptr<ScanPathsComponent> scanPathsDialog;
    juce::TextButton importButton;
    juce::TextButton skipButton;
    juce::TextButton blacklistButton;
    std::unique_ptr<BlacklistComponent> blacklistDialog;
    std::unique_ptr<ThemedNoticeDialog> noticeDialog;
    juce::ComboBox targetBox;
    juce::Label targetLabel;
    juce::ComboBox linkBox;
    juce::Label linkLabel;
    juce::int64 bindingsFileTime = 0;
    int bindingsPollCounter = 0;
    int targetSlotIndex = -1;
    int targetSlotUid = 0;
    int namesPollCounter = 0;
    juce::TextButton monoButton, alignButton;
    int shownLatency = -1;
    HotkeyButton startButton, stopButton;
    juce::Slider fadeInSlider, fadeOutSlider;
    juce::Label fadeInLabel, fadeOutLabel;
    juce::Slider wetDryKnob;
    juce::Label wetDryLabel;
    juce::Label pickerLabel;
    std::vector<std::unique_ptr<ChainSlotRowComponent>> slotRows;
    ChainRackView rackView;
    int rackHeight = rackBandHeight (0);
    int screenHeightForTests = 0;
    int lastChainGeneration = -1;
    int openEditorSlot = -1;
    /** Owned; deleted by the chain instead when its plug-in goes first. */
    juce::Component::SafePointer<juce::AudioProcessorEditor> hostedEditor;
    std::unique_ptr<PluginWindowContent> editorWindowContent;
    std::unique_ptr<PluginEditorWindow> editorWindow;
    std::unique_ptr<MacroTargetsPanel> macroPanel;
    /** Whether the status line shows a learn hint (the plug-in count comes back after it). */
    bool learnHintShown = false;
    int pendingEditorSlot = -1, pendingEditorTicks = 0;
    CustomLookAndFeel customLookAndFeel;
    ChainPresetControl presetControl { processor, customLookAndFeel }; // after the look it uses
    juce::Label statusLabel;
    int lastScanFinishedCount = 0;
    bool wasScanning = false;
    juce::Rectangle<int> headerArea;
    std::unique_ptr<juce::Drawable> headerIcon;
    juce::Path titlePath;
    int titlePathWidth = -1;
    juce::Rectangle<int> rackArea, pickerCardArea, rampCardArea, footerNoteArea, buildInfoArea;
    bool firstPaintLogged = false;
    juce::Image panelImage;
    float panelImageScale = 0.0f;
    bool panelImageEmpty = false;
    std::unique_ptr<HotkeyCaptureComponent> hotkeyCapture;
    /** At the header's right end: "撤销" and "重做". */
    juce::TextButton historyButton { juce::CharPointer_UTF8 ("\xe2\x96\xbc") };
    static constexpr int historyButtonSize = 20;
    /** Below the footer; goes before the look and feel it uses. */
    std::unique_ptr<SceneStrip> sceneStrip;

    juce::Array<juce::Component*> themedControls();
    void setUpPicker();
    void setUpDiscoveryButtons();
    void setUpRampControls();
    void setUpMonoButton();
    void setUpHistoryButton();
    void showHistoryMenu();
    void applyHistoryStep (bool redo);
    void attachLabel (juce::Label&, const char* text, juce::Component& owner);

    void layoutHeader();
    void layoutPickerCard (juce::Rectangle<int> inner);
    int layoutRampCard (juce::Rectangle<int> inner);
    void positionPluginTree();
    juce::String currentFilterText() const;

    void paintCard (juce::Graphics&, juce::Rectangle<int>, juce::Colour accent) const;
    void paintPanel (juce::Graphics&, bool emptyRack);
    void paintBackground (juce::Graphics&) const;
    void paintHeader (juce::Graphics&);
    void paintFooter (juce::Graphics&) const;

    /** The height of the display holding the editor, less the host's frame. */
    int usableScreenHeight() const;
    /** The natural size, no taller than the screen allows; the rack gives up what is missing. */
    void fitToScreen();
    /** Scrolls the rack to the slot's row (the one whose window opens, the target chosen). */
    void showRowInRack (int index);
    void setUpRow (ChainSlotRowComponent&);
    void refreshRows();
    /** The row's latency and processing time, brought up to date. */
    void showFigures (ChainSlotRowComponent&);
    void toggleEditorWindow (int index);
    void destroyPluginEditorWindow();
    void showRowMenu (int index, juce::Rectangle<int> screenBounds);
    void applyRowMenuChoice (int result, int slotUid, bool wasSandboxed);
    static constexpr int rampNumberItemBase = 100, learnMacroItemBase = 200;
    static constexpr int cancelLearnItem = 5, macroTargetsItem = 6;
    juce::PopupMenu rampNumberMenu (int index);
    /** The row menu's "学习宏…" part: the macros, or ending the slot's learn. */
    void addMacroItems (juce::PopupMenu& menu, int index);
    bool applyMacroChoice (int result, int index);
    /** "学习宏…" in the plug-in's own window. */
    void showWindowLearnMenu (int slotUid, juce::Rectangle<int> screenBounds);
    /** The hotkey menu's note part: learn, clear, toggle or held, the current note. */
    void addNoteItems (juce::PopupMenu& menu, int index);
    void applyNoteChoice (int result, int index);
    /** The status line and the plug-in window say what a learn waits for. */
    void updateLearnHints();
    static constexpr int focusWaitTries = 20, focusWaitMs = 25;
    void startRenamingSlot (int slotUid, int triesLeft);
    void moveSlotTo (int from, int to);
    void removeSlotFromMenu (int index);
    void setSlotSandboxedFromMenu (int index, bool sandboxed);
    void reloadSlotFromMenu (int index);
    void showHotkeyMenu (bool start, juce::Point<int> screenPosition);
    void finishHotkeyCapture (HotkeyCaptureComponent*, bool start, int index, const juce::String& slotName,
                              const HotkeyCombo&, bool cancelled);
    void updateScanDisplay();
    void showMissingReport();
    void showRampDisplay();
    void browseForPlugin();
    void chooseStudioOneFile();
    void skipCurrentScanFile();
    void showChainMenu (const std::vector<StudioOneChainImport::Chain>& chains);
    void showWarning (const juce::String& title, const juce::String& text);
    template <typename Dialog>
    void openDialog (std::unique_ptr<Dialog>& holder);

    JUCE_DECLARE_WEAK_REFERENCEABLE (VintaroAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintaroAudioProcessorEditor)
};
