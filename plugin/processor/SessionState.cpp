/*
 * Translates between saved state and plain records without keeping anything between calls. A
 * host's block is unwrapped by readStateBlock, repaired if it was cut off, and handed as an
 * element to readRecords, which also understands older layouts with values on the root. writeSlot
 * is the counterpart for one slot, so an attribute added there needs its reader in readRecord.
 * Input is treated as possibly damaged: numbers are checked or limited, and a bad part falls back
 * to a default or is skipped without losing the rest.
 */
#include "SessionState.h"

#include "plugin/common/StrictXml.h"

// The case of the tag is ignored for both names, so a root that differs only in capitals is still
// accepted.
bool SessionState::isStateRoot (const juce::XmlElement& root)
{
    return root.getTagName().equalsIgnoreCase (rootTag) || root.getTagName().equalsIgnoreCase (legacyRootTag);
}

std::unique_ptr<juce::XmlElement> SessionState::readStateBlock (const void* data, int sizeInBytes)
{
    // The framework's wrapping: a magic number, the text's length, the UTF-8 text, a zero.
    constexpr juce::uint32 magic = 0x21324356;
    // The header takes 8 bytes, four for the magic number and four for the length, so a block of 8
    // or fewer has no text. The size test comes before the first read from data.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto claimed = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    // The claimed length is not relied on beyond the block's real size. Example: 100 bytes
    // claiming 500 give 92; a claim that turns negative as an int gives 0 and ends in the refusal
    // below.
    const auto available = juce::jlimit (0, sizeInBytes - 8, claimed);
    if (available > maxReadStateBytes)
        return nullptr;
    // Stops at the first zero byte, so the terminator and anything behind it stay out of the text,
    // and a block whose terminator was cut off is not read past its end.
    const auto length = strnlen (text, (size_t) available);
    const auto decoded = StrictXml::decodeText (text, length);
    if (length == 0 || ! decoded.has_value())
        return nullptr;

    const auto& xmlText = *decoded;
    // The whole text is tried first; the repair below is reached only when it does not parse.
    if (auto xml = StrictXml::parse (xmlText, (size_t) maxReadStateBytes))
        return xml;

    // Cut off: keep what stands before the end of the last complete element.
    const int lastEnd = xmlText.lastIndexOf ("/>");
    // Finds the root's name to build its end tag. An opening bracket counts only with a letter
    // after it, which passes over an XML declaration or a comment, whose next character is a
    // question or exclamation mark.
    juce::String rootName;
    for (int at = xmlText.indexOfChar ('<'); at >= 0 && rootName.isEmpty(); at = xmlText.indexOfChar (at + 1, '<'))
        if (juce::CharacterFunctions::isLetter (xmlText[at + 1]))
            rootName = xmlText.substring (at + 1).initialSectionContainingOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.:");
    // With no self-closed element or no root name there is nothing to rebuild. Otherwise the text
    // is cut right behind the last "/>" and the root closed. Example: a root R holding one whole
    // self-closed slot and half of a second becomes R with the first slot; if the result still
    // does not parse, the caller gets none.
    if (lastEnd < 0 || rootName.isEmpty())
        return nullptr;
    // Made from the text capped above, plus one end tag.
    return StrictXml::parse (xmlText.substring (0, lastEnd + 2) + "</" + rootName + ">", std::numeric_limits<size_t>::max());
}

juce::String SessionState::hotkeyToText (const HotkeyCombo& combo)
{
    return combo.getIdentityKey();
}

HotkeyCombo SessionState::hotkeyFromText (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ",", "");
    // Parts beyond the fourth are ignored, and any number other than 0 sets a modifier. Example:
    // "65,1,0,0" gives key code 65 with the first modifier set and the other two clear.
    if (parts.size() < 4)
        return {};
    return { parts[0].getIntValue(), parts[1].getIntValue() != 0, parts[2].getIntValue() != 0, parts[3].getIntValue() != 0 };
}

namespace
{
constexpr const char* macroTargetTag = "MacroTarget";
// A target whose parameter id is longer than this is dropped, not shortened, since a shortened id
// would name another parameter.
constexpr int maxParameterIdLength = 256;

// Collects the sound targets in document order and passes over the others one by one, so a broken
// entry does not cost the slot its remaining targets.
std::vector<MacroTarget> readMacroTargets (const juce::XmlElement& e)
{
    std::vector<MacroTarget> targets;
    for (auto* child : e.getChildWithTagNameIterator (macroTargetTag))
    {
        MacroTarget t;
        t.macro = child->getIntAttribute ("macro", 0);
        t.parameterId = child->getStringAttribute ("parameter");
        // validEnd gives nothing for an end it does not accept, and the target is then dropped. A
        // missing attribute takes the full range, 0 to 1.
        const auto low = MacroTarget::validEnd (StrictXml::doubleAttribute (*child, "min", 0.0));
        const auto high = MacroTarget::validEnd (StrictXml::doubleAttribute (*child, "max", 1.0));
        // The same macro on the same parameter counts once and the first entry wins, even if a
        // later one has another range. Targets already dropped are not in the list and do not
        // block a later sound one.
        const bool known = std::any_of (targets.begin(), targets.end(), [&] (const MacroTarget& other) {
            return other.macro == t.macro && other.parameterId == t.parameterId;
        });
        if (! MacroTarget::isMacroNumber (t.macro) || t.parameterId.isEmpty()
            || t.parameterId.length() > maxParameterIdLength || ! low || ! high || known)
            continue;
        t.minValue = *low;
        t.maxValue = *high;
        targets.push_back (t);
        // Checked after adding, so dropped entries do not use up places and the list ends at
        // exactly the maximum.
        if ((int) targets.size() == MacroTarget::maxPerSlot)
            break;
    }
    return targets;
}

NoteTrigger readNoteTrigger (const juce::XmlElement& e)
{
    NoteTrigger trigger;
    // The default lies outside the valid notes, so an element without the attribute yields an
    // unset trigger.
    const int note = e.getIntAttribute ("noteTrigger", -1);
    const int channel = e.getIntAttribute ("noteChannel", 1);
    // Notes run from 0 to 127 and channels from 1 to 16. The separate test for channel above 0 is
    // needed because the JUCE helper lets 0 through. If either value is out of range, both are
    // discarded.
    if (juce::isPositiveAndBelow (note, 128) && juce::isPositiveAndNotGreaterThan (channel, 16) && channel > 0)
    {
        trigger.note = note;
        trigger.channel = channel;
        // Any other text, or none, means toggle.
        trigger.momentary = e.getStringAttribute ("noteMode") == "momentary";
    }
    return trigger;
}

// The fade defaults come from the caller, because they may stand on the root. The other defaults
// apply when an older state lacks the attribute, so changing one changes how such states load.
SlotRecord readRecord (const juce::XmlElement& e, double defaultFadeIn, double defaultFadeOut)
{
    SlotRecord r;
    r.pluginPath = e.getStringAttribute ("pluginPath");
    r.pluginUid = e.getIntAttribute ("pluginUid", 0);
    r.pluginName = e.getStringAttribute ("pluginName");
    r.slotUid = e.getIntAttribute ("slotUid", 0);
    r.displayName = e.getStringAttribute ("displayName");
    r.extRampName = e.getStringAttribute ("extRampName");
    r.enabled = e.getBoolAttribute ("enabled", true);
    r.fadeEnabled = e.getBoolAttribute ("fadeEnabled", false);
    r.rampEngaged = e.getBoolAttribute ("rampEngaged", false);
    r.rampNumber = e.getIntAttribute ("rampNumber", 0);
    r.fadeInMs = StrictXml::doubleAttribute (e, "fadeInMs", defaultFadeIn);
    r.fadeOutMs = StrictXml::doubleAttribute (e, "fadeOutMs", defaultFadeOut);
    r.startHotkey = SessionState::hotkeyFromText (e.getStringAttribute ("startHotkey"));
    r.stopHotkey = SessionState::hotkeyFromText (e.getStringAttribute ("stopHotkey"));
    // Kept apart from the text itself, so that a state that is present but empty differs from one
    // that is absent.
    r.hasPluginState = e.hasAttribute ("pluginState");
    r.pluginState = e.getStringAttribute ("pluginState");
    r.sandboxed = e.getBoolAttribute ("sandboxed", false);
    r.macroTargets = readMacroTargets (e);
    r.noteTrigger = readNoteTrigger (e);
    // A full copy, including attributes and children not read here; restoreSlots needs it to put
    // an element without a plug-in path back unchanged.
    r.element = std::make_shared<juce::XmlElement> (e);
    return r;
}
} // namespace

std::vector<SlotRecord> SessionState::readRecords (const juce::XmlElement& root)
{
    // One time on the root is enough. Example: a root with only fadeInMs 100 gives slots without
    // times of their own 100 and 2000; a slot's own attributes still win in readRecord.
    const bool rootTimes = root.hasAttribute ("fadeInMs") || root.hasAttribute ("fadeOutMs");
    const double rootFadeIn = StrictXml::doubleAttribute (root, "fadeInMs", 0.0);
    const double rootFadeOut = StrictXml::doubleAttribute (root, "fadeOutMs", 2000.0);
    const auto rootStart = hotkeyFromText (root.getStringAttribute ("startHotkey"));
    const auto rootStop = hotkeyFromText (root.getStringAttribute ("stopHotkey"));

    std::vector<SlotRecord> records;
    for (auto* child : root.getChildWithTagNameIterator ("ChainSlot"))
        records.push_back (readRecord (*child, rootTimes ? rootFadeIn : 0.0, rootTimes ? rootFadeOut : 2000.0));

    const auto rootPath = root.getStringAttribute ("pluginPath");
    // Real slot elements take precedence: a path on the root is looked at only when there are
    // none.
    if (records.empty() && rootPath.isNotEmpty())
    {
        // A state of a single plug-in, from before chains: it becomes one slot.
        juce::XmlElement single ("ChainSlot");
        // Built as an element and read back through readRecord, so the old form gets the same
        // defaults and checks as a normal slot.
        single.setAttribute ("pluginPath", rootPath);
        single.setAttribute ("pluginState", root.getStringAttribute ("pluginState"));
        single.setAttribute ("fadeInMs", rootFadeIn);
        single.setAttribute ("fadeOutMs", rootFadeOut);
        single.setAttribute ("startHotkey", hotkeyToText (rootStart));
        single.setAttribute ("stopHotkey", hotkeyToText (rootStop));
        records.push_back (readRecord (single, rootFadeIn, rootFadeOut));
    }
    else if (! records.empty())
    {
        // A hotkey on the root replaces the first slot's own, and later slots keep theirs. Start
        // and stop are tested separately, so a root with just one of them leaves the other as the
        // slot has it.
        if (root.hasAttribute ("startHotkey"))
            records.front().startHotkey = rootStart;
        if (root.hasAttribute ("stopHotkey"))
            records.front().stopHotkey = rootStop;
    }
    return records;
}

std::unique_ptr<juce::XmlElement> SessionState::writeSlot (const SlotRecord& r)
{
    auto e = std::make_unique<juce::XmlElement> ("ChainSlot");
    e->setAttribute ("pluginPath", r.pluginPath);
    e->setAttribute ("pluginUid", r.pluginUid);
    e->setAttribute ("pluginName", r.pluginName);
    e->setAttribute ("slotUid", r.slotUid);
    e->setAttribute ("displayName", r.displayName);
    e->setAttribute ("extRampName", r.extRampName);
    e->setAttribute ("enabled", r.enabled ? 1 : 0);
    e->setAttribute ("fadeEnabled", r.fadeEnabled ? 1 : 0);
    e->setAttribute ("rampEngaged", r.rampEngaged ? 1 : 0);
    // Left out when 0, which is also what readRecord assumes for a missing attribute.
    if (r.rampNumber > 0)
        e->setAttribute ("rampNumber", r.rampNumber);
    e->setAttribute ("fadeInMs", r.fadeInMs);
    e->setAttribute ("fadeOutMs", r.fadeOutMs);
    e->setAttribute ("startHotkey", hotkeyToText (r.startHotkey));
    e->setAttribute ("stopHotkey", hotkeyToText (r.stopHotkey));
    // Follows the flag and not the text, so an empty state is still written as present.
    if (r.hasPluginState)
        e->setAttribute ("pluginState", r.pluginState);
    // Only when chosen: states without sandboxed slots read as they always did.
    if (r.sandboxed)
        e->setAttribute ("sandboxed", 1);
    // An unset trigger writes none of the three attributes, and readNoteTrigger turns their
    // absence back into an unset one.
    if (r.noteTrigger.isSet())
    {
        e->setAttribute ("noteTrigger", r.noteTrigger.note);
        e->setAttribute ("noteChannel", r.noteTrigger.channel);
        e->setAttribute ("noteMode", r.noteTrigger.momentary ? "momentary" : "toggle");
    }
    // The order is kept, and it matters on reading, where the first of two equal targets wins and
    // the count is capped.
    for (const auto& target : r.macroTargets)
    {
        auto* t = e->createNewChildElement (macroTargetTag);
        t->setAttribute ("macro", target.macro);
        t->setAttribute ("parameter", target.parameterId);
        t->setAttribute ("min", (double) target.minValue);
        t->setAttribute ("max", (double) target.maxValue);
    }
    return e;
}

std::optional<RecorderDisplaySettings::Values> SessionState::readDisplayValues (const juce::XmlElement& root,
                                                                                const RecorderDisplaySettings::Values& current)
{
    // The theme serves as the marker for the whole group: without it the other display attributes
    // are not looked at.
    if (! root.hasAttribute ("dispTheme"))
        return std::nullopt;

    using D = RecorderDisplaySettings;
    // What a missing attribute means differs: hidden ramps and showScenes stay as current has
    // them, while theme, vertical and priority go to fixed defaults.
    auto v = current;
    v.theme = root.getIntAttribute ("dispTheme", 0);
    if (root.hasAttribute ("dispRampHidden"))
        v.rampHidden = D::splitRampKeys (root.getStringAttribute ("dispRampHidden"));
    // An older state has one opacity for both parts, used where the separate value is missing.
    // Example: dispOpacity 60 with dispTextOpacity 80 gives background 60 and text 80, before the
    // limits apply.
    const int opacity = root.getIntAttribute ("dispOpacity", 100);
    v.bgOpacity = juce::jlimit (D::minOpacity, D::maxOpacity, root.getIntAttribute ("dispBgOpacity", opacity));
    v.textOpacity = juce::jlimit (D::minOpacity, D::maxOpacity, root.getIntAttribute ("dispTextOpacity", opacity));
    v.vertical = root.getBoolAttribute ("dispVertical", false);
    v.priority = juce::jlimit (0, D::maxPriority, root.getIntAttribute ("dispPriority", 0));
    v.showScenes = root.getBoolAttribute ("dispShowScenes", current.showScenes);
    return v;
}

void SessionState::writeDisplayValues (juce::XmlElement& root, const RecorderDisplaySettings::Values& v)
{
    // Must be written even for theme 0, because readDisplayValues takes its absence to mean that
    // the state has no display values.
    root.setAttribute ("dispTheme", v.theme);
    root.setAttribute ("dispRampHidden", v.rampHidden.joinIntoString (","));
    root.setAttribute ("dispBgOpacity", v.bgOpacity);
    root.setAttribute ("dispTextOpacity", v.textOpacity);
    root.setAttribute ("dispVertical", v.vertical ? 1 : 0);
    root.setAttribute ("dispPriority", v.priority);
    root.setAttribute ("dispShowScenes", v.showScenes ? 1 : 0);
}

std::unique_ptr<juce::XmlElement> SessionState::chainOnly (const juce::XmlElement& root)
{
    // dispOpacity is only ever read (older states), but it is the instance's look too. The
    // preset a project's chain came from is the project's: a preset names no other.
    static const char* const instanceAttributes[] = { "instUid",        "dispTheme",       "dispRampHidden",
                                                      "dispBgOpacity",  "dispTextOpacity", "dispVertical",
                                                      "dispPriority",   "dispOpacity",     "dispShowScenes",
                                                      "chainPresetName", "chainPresetDigest" };
    // Works on a deep copy, so the caller's root keeps its attributes. Those removed belong to the
    // root alone; slot elements and other children go along untouched.
    auto chain = std::make_unique<juce::XmlElement> (root);
    for (const auto* name : instanceAttributes)
        chain->removeAttribute (name);
    return chain;
}

std::optional<SessionState::MacroValues> SessionState::readMacroValues (const juce::XmlElement& root, const MacroValues& current)
{
    if (! root.hasAttribute ("macroValues"))
        return std::nullopt;
    juce::StringArray parts;
    parts.addTokens (root.getStringAttribute ("macroValues"), " ", "");
    auto values = current;
    // Values belong to macros by position. A shorter list leaves the remaining macros at their
    // current values, and extra entries are ignored.
    for (int i = 0; i < juce::jmin (MacroTarget::numMacros, parts.size()); ++i)
    {
        const double value = StrictXml::parseDouble (parts[i]);
        // Tested before limiting, since NaN cannot be brought into a range by comparisons.
        // Example: "0.5 nan 2" sets the first macro to 0.5, leaves the second as it is and sets
        // the third to 1.
        if (std::isfinite (value))
            values[(size_t) i] = (float) juce::jlimit (0.0, 1.0, value);
    }
    return values;
}

// Writes the values in macro order with single spaces, the separator readMacroValues splits at;
// the position is the only link to the macro.
void SessionState::writeMacroValues (juce::XmlElement& root, const MacroValues& values)
{
    juce::StringArray parts;
    for (const float v : values)
        parts.add (juce::String (v));
    root.setAttribute ("macroValues", parts.joinIntoString (" "));
}
