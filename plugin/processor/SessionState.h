#pragma once

#include "MacroTarget.h"
#include "NoteTrigger.h"
#include "plugin/floating/RecorderDisplaySettings.h"
#include "plugin/triggers/HotkeyCombo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** One slot as the saved state holds it. */
struct SlotRecord
{
    juce::String pluginPath;
    int pluginUid = 0;
    juce::String pluginName;
    int slotUid = 0;
    juce::String displayName;
    juce::String extRampName;
    bool enabled = true;
    bool fadeEnabled = false;
    bool rampEngaged = false;
    /** The host parameter number of an armed slot; 0 when the state has none. */
    int rampNumber = 0;
    double fadeInMs = 0.0;
    double fadeOutMs = 2000.0;
    HotkeyCombo startHotkey;
    HotkeyCombo stopHotkey;
    juce::String pluginState;
    bool hasPluginState = false;
    bool sandboxed = false;
    /** Valid, distinct targets only, at most MacroTarget::maxPerSlot. */
    std::vector<MacroTarget> macroTargets;
    NoteTrigger noteTrigger;

    /** The element the record was read from (restoring only). */
    std::shared_ptr<juce::XmlElement> element;
};

/** The session state's XML form: the root, its slot elements and the hotkey texts. Pure
    functions over XML: any thread, no lock. */
class SessionState
{
public:
    static constexpr const char* rootTag = "VintaroState";
    static constexpr const char* legacyRootTag = "DizidoreHostState";
    static constexpr int minInstUid = 1000000;
    /** The largest state a save hands the host; a larger one is refused (the host keeps the
        last one saved) rather than made into a block no reader takes. Far beyond any real
        chain, and well inside the 32-bit sizes of the framework's binary wrapping. */
    static constexpr size_t maxSavedStateBytes = (size_t) 512 * 1024 * 1024;
    /** The largest block read: clearly above what a save makes, so every saved state reads
        back, and below the 2 GiB that hosts' int sizes allow anyway. */
    static constexpr int maxReadStateBytes = 1024 * 1024 * 1024;

    static bool isStateRoot (const juce::XmlElement& root);

    /** The element inside the framework's binary wrapping of a state, or none. Bad UTF-8 and
        a text over maxReadStateBytes are refused; a text cut off after complete slot elements
        keeps those slots. */
    static std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

    /** "keyCode,ctrl,alt,shift" in decimal, modifiers as 0 or 1. */
    static juce::String hotkeyToText (const HotkeyCombo& combo);
    /** Fewer than four parts give the empty combination. */
    static HotkeyCombo hotkeyFromText (const juce::String& text);

    /** The slot records of a state, with root-level ramp values and a single-plug-in root
        taken into account. */
    static std::vector<SlotRecord> readRecords (const juce::XmlElement& root);

    static std::unique_ptr<juce::XmlElement> writeSlot (const SlotRecord& record);

    /** The floating window's look as a state holds it, clamped, starting from current for
        what the state leaves out; none when the state holds no display values. */
    static std::optional<RecorderDisplaySettings::Values> readDisplayValues (const juce::XmlElement& root,
                                                                             const RecorderDisplaySettings::Values& current);
    static void writeDisplayValues (juce::XmlElement& root, const RecorderDisplaySettings::Values& values);

    /** The chain a state holds: a copy of it without what belongs to the instance (its uid,
        the floating window's look, the chain preset it came from), so that it can go into any instance. Everything else,
        elements this version does not know included, is kept. */
    static std::unique_ptr<juce::XmlElement> chainOnly (const juce::XmlElement& root);

    /** The host macros' values ("宏 1" … "宏 16") a state holds: 0..1 each; none for a state
        without them, and a value that is not a number keeps the current one. */
    using MacroValues = std::array<float, MacroTarget::numMacros>;
    static std::optional<MacroValues> readMacroValues (const juce::XmlElement& root, const MacroValues& current);
    static void writeMacroValues (juce::XmlElement& root, const MacroValues& values);
};
