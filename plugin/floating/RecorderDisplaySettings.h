#pragma once

#include "ThemeTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The process-wide look of the floating window: theme, opacities, orientation, stacking
    priority, hidden ramp buttons and the scene row, kept in DisplaySettings.xml so that every window (in
    any process) follows a change within one poll. Any thread; the record locks itself. */
class RecorderDisplaySettings
{
public:
    static constexpr int defaultTheme = 36;
    static constexpr int minOpacity = 30, maxOpacity = 100;
    static constexpr int maxPriority = 2;
    /** The file holds a handful of values; a larger one is not read. */
    static constexpr size_t maxFileBytes = 1024 * 1024;

    struct Values
    {
        int theme = defaultTheme;
        int bgOpacity = 100;
        int textOpacity = 100;
        bool vertical = false;
        int priority = 0;
        juce::StringArray rampHidden;
        /** The row of scene buttons (absent from older files: shown). */
        bool showScenes = true;
    };

    static RecorderDisplaySettings& get();

    Values getValues() const;
    void setValues (const Values& values);

    /** Re-reads DisplaySettings.xml when its modification time changed; true when it was read. */
    bool loadDisplaySettings();
    void saveDisplaySettings() const;

    /** Makes a theme current (index outside 0..36: theme 0) and stores it in the record. */
    void applyTheme (int index);
    const ThemeRow& currentTheme() const;

    /** The opacity factors window drawing multiplies its alphas by. */
    void setOpacityFactors (float backgroundAlpha, float textAlpha);
    float getBgAlpha() const { return bgAlpha.load(); }
    float getTextAlpha() const { return textAlpha.load(); }

    /** The current theme's pattern over a rounded rectangle. */
    void drawThemePattern (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius) const;

    static juce::File getFile();

    /** Reads the record's attributes from an element, clamped; false for another root tag. */
    static bool readValues (const juce::XmlElement& xml, Values& values);
    static std::unique_ptr<juce::XmlElement> toXml (const Values& values);

    /** Hidden ramp keys from their saved text: parts between commas, trimmed; none when empty. */
    static juce::StringArray splitRampKeys (const juce::String& text);

private:
    RecorderDisplaySettings() = default;

    mutable juce::CriticalSection lock;
    Values values;
    juce::Time lastSeenModification;
    std::atomic<int> themeIndex { 0 }; // theme 0's colours until a theme is applied
    std::atomic<float> bgAlpha { 1.0f }, textAlpha { 1.0f };
};
