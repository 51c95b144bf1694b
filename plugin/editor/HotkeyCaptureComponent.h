#pragma once

#include "plugin/triggers/HotkeyCombo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small modal panel that records a key combination for a ramp hotkey. Every key is
    consumed: Escape cancels, a combination that cannot be a system-wide hotkey is refused
    with an explanation, any other is handed to onDone. Message thread only. */
class HotkeyCaptureComponent : public juce::Component
{
public:
    std::function<void (const HotkeyCombo& combo, bool cancelled)> onDone;

    HotkeyCaptureComponent (const juce::String& title, const juce::String& hint);

    const juce::String& getTitle() const { return title; }
    const juce::String& getHint() const { return hint; }

    static constexpr const char* refusedHint =
        u8"这个组合键不能用作全局快捷键：需要至少一个修饰键（Ctrl/Alt/Shift），或者直接使用 F1-F12 等功能键；Esc 取消";

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;

private:
    juce::String title, hint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotkeyCaptureComponent)
};
