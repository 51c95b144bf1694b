#pragma once

#include "plugin/processor/SlotLoadMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** One row of the chain rack: the power square on the left, the slot's name (a click opens
    its plug-in's window), "●" arming the slot's ramp and showing whether its effect is heard,
    "▼" opening the row menu, and before them, small, the slot's latency and its share of the
    block period (both in full in the row's tooltip). Dragging the row moves the slot. A
    placeholder for a plug-in that is not installed is drawn dark red with "未安装".

    The row holds no chain state; the editor rebuilds the rows from the processor and passes
    every change back through the callbacks. Message thread only. */
class ChainSlotRowComponent : public juce::Component,
                              public juce::SettableTooltipClient,
                              public juce::Button::Listener
{
public:
    std::function<void (int index)> onOpenEditor;
    std::function<void (int index, bool enabled)> onEnabledChanged;
    std::function<void (int index)> onFadeToggle;
    std::function<void (int index, juce::Rectangle<int> screenBounds)> onMenu;
    std::function<void (int index, const juce::String& text)> onRenameCommit;
    std::function<void (int fromIndex, int toIndex)> onMoveRequested;

    static constexpr int rowHeight = 32;
    static constexpr int dragThreshold = 6;
    static constexpr int dragRepeatMs = 30;
    static constexpr int childGap = 2;
    static constexpr int placeholderTextWidth = 50;

    ChainSlotRowComponent (int index, const juce::String& name, bool enabled, bool fadeEnabled, bool editorOpen);
    ~ChainSlotRowComponent() override;

    int getSlotIndex() const { return slotIndex; }
    bool isSlotEnabled() const { return enabled; }
    bool isFadeEnabled() const { return fadeEnabled; }
    bool isRampActive() const { return rampActive; }
    bool isMissing() const { return missing; }
    bool isEditorOpen() const { return editorOpen; }
    bool isRenaming() const { return renameEditor != nullptr; }
    juce::Label& getNameLabel() { return nameLabel; }
    juce::TextButton& getFadeButton() { return fadeButton; }
    juce::TextButton& getMenuButton() { return menuButton; }
    juce::TextEditor* getRenameEditor() const { return renameEditor.get(); }

    /** The armed state from the processor. */
    void updateFadeButton (bool armed);
    /** The host parameter "渐变 N" that reaches this armed slot (0: none), drawn small at the
        "●". */
    void setRampNumber (int number);
    int getRampNumber() const { return rampNumber; }
    /** Whether the slot's effect is heard now (current mix above 0.001). */
    void setRampActive (bool active);
    void setMissing (bool isMissing);
    /** The slot's sandbox went down: drawn like a placeholder, with its own text. */
    void setCrashed (bool isCrashed);
    bool isCrashed() const { return crashed; }
    /** The slot's sandbox misses too many blocks: drawn like a crashed one, with its own text. */
    void setTooSlow (bool isTooSlow);
    bool isTooSlow() const { return tooSlow; }
    /** The slot's sandbox holds a state larger than its pipe carries: saves keep its last one. */
    void setStateTooLarge (bool isTooLarge);
    bool isStateTooLarge() const { return stateTooLarge; }
    /** The slot's sandbox is starting or busy preparing or taking a state: it plays dry. */
    void setLoading (bool isLoading);
    bool isLoading() const { return loading; }
    void startRenaming();
    /** The slot's latency and processing time, as the editor's timer last measured them. */
    void setFigures (int latencySamples, double sampleRate, const SlotLoadMeter::Figure& load);
    /** "5.3 ms" (empty without latency) and "4.1%" (empty while unknown), as drawn. */
    juce::String getLatencyText() const { return latencyText; }
    juce::String getLoadText() const { return loadText; }
    /** Where "未安装" or a sandbox's trouble is written. */
    juce::Rectangle<int> getPlaceholderTextArea() const;
    /** The slot is alive (not a placeholder, its sandbox not down): its power square and "●"
        work, whatever trouble its row shows. */
    bool isSwitchable() const { return ! (missing || crashed); }
    /** Where the two figures are drawn, latency above load. */
    juce::Rectangle<int> getFiguresArea() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

private:
    int slotIndex;
    bool editorOpen;
    bool enabled;
    bool fadeEnabled;
    bool rampActive = false;
    bool hovered = false;
    bool missing = false;
    bool crashed = false;
    bool tooSlow = false;
    bool stateTooLarge = false;
    bool loading = false;
    int rampNumber = 0;
    juce::String latencyText, loadText;
    int shownLatencySamples = -1;
    double shownSampleRate = 0.0;
    SlotLoadMeter::Figure shownLoad;
    juce::Label nameLabel;
    std::unique_ptr<juce::TextEditor> renameEditor;
    juce::TextButton fadeButton { juce::CharPointer_UTF8 ("\xe2\x97\x8f") };
    juce::TextButton menuButton { juce::CharPointer_UTF8 ("\xe2\x96\xbc") };
    int dragStartY = 0;
    int dragStartTop = 0;
    bool dragging = false;

    int mouseYInParent (const juce::MouseEvent&) const;
    void applyFadeColour();
    /** Sets one of the flags the row's trouble look shows, redrawing on a change. */
    void setLookFlag (bool& flag, bool value);
    void applyPlaceholderLook();
    bool placeholderLook() const { return missing || sandboxTrouble(); }
    /** Sandbox trouble is written beside the "●" and the power square, which stay usable while
        the slot is alive. */
    bool sandboxTrouble() const { return crashed || loading || tooSlow || stateTooLarge; }
    /** A switched-off slot takes no time and adds no latency: nothing to show. */
    bool showsFigures() const { return enabled && ! placeholderLook() && (latencyText.isNotEmpty() || loadText.isNotEmpty()); }
    void endRenaming (bool commit);
    void paintBackground (juce::Graphics&) const;
    void paintPowerSquare (juce::Graphics&) const;
    void paintFigures (juce::Graphics&) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChainSlotRowComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSlotRowComponent)
};
