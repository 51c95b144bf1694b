#include "ChainPresets.h"

#include "IdentityMatcher.h"
#include "SessionState.h"
#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/UiText.h"
#include "plugin/presets/ChainPresetFile.h"

ChainPresets::ChainPresets (InstanceState& s, UserEdits& e, HostStateExchange& h, LoadReport& r,
                            const juce::KnownPluginList& known)
    : state (s), edits (e), hostState (h), report (r), knownPlugins (known)
{
    state.onSaved = [this] (const juce::XmlElement& saved) { stateSaved (saved); };
    state.addValues = [this] (juce::XmlElement& root) { addValues (root); };
}

std::unique_ptr<juce::XmlElement> ChainPresets::read (const juce::File& file)
{
    auto root = ChainPresetFile::read (file);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
        return nullptr;
    return SessionState::chainOnly (*root);
}

juce::String ChainPresets::digestOf (const juce::XmlElement& saved)
{
    // The framework's 64-bit string hash: any one changed character changes it (its factor is
    // odd), and a chance match of two different chains is far below anything a user meets.
    const auto text = SessionState::chainOnly (saved)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return juce::String::toHexString (text.hashCode64());
}

bool ChainPresets::save (const juce::File& file)
{
    const auto saved = state.make (SessionPersistence::PluginStates::fresh);
    if (! ChainPresetFile::write (*SessionState::chainOnly (*saved), file))
        return false;
    name = file.getFileNameWithoutExtension();
    baseline = digestOf (*saved);
    awaitingBaseline = modified = false;
    hostState.markDirty(); // the project keeps the preset's name
    return true;
}

bool ChainPresets::load (const juce::File& file)
{
    const auto preset = read (file);
    if (preset == nullptr)
        return false;
    findPlugins (*preset);
    // The preset holds no instance uid and no display values: the instance keeps its own.
    const auto before = edits.saveChainState();
    state.restore (*preset);
    report.missingFromPreset = true; // the plug-ins it could not find are the preset's
    name = file.getFileNameWithoutExtension();
    awaitingBaseline = true;
    modified = false;
    hostState.refresh(); // the chain as loaded, which later saves are compared with
    edits.chainChange (UiText::str (UiText::editLoadPreset), before, edits.saveChainState());
    return true;
}

void ChainPresets::findPlugins (juce::XmlElement& preset) const
{
    for (auto* slot : preset.getChildWithTagNameIterator ("ChainSlot"))
    {
        const auto path = slot->getStringAttribute ("pluginPath");
        if (path.isEmpty() || (juce::File::isAbsolutePath (path) && juce::File (path).exists()))
            continue;
        const auto found = IdentityMatcher::findAnywhere (knownPlugins, slot->getIntAttribute ("pluginUid", 0),
                                                          slot->getStringAttribute ("pluginName"));
        if (! found.has_value())
            continue; // a placeholder that keeps the preset's path
        DiagnosticLog::appendChainRestoreLog ("FOUND " + path + " -> " + found->fileOrIdentifier);
        slot->setAttribute ("pluginPath", found->fileOrIdentifier);
    }
}

void ChainPresets::restored (const juce::XmlElement& root)
{
    name = root.getStringAttribute (nameAttribute);
    baseline = root.getStringAttribute (digestAttribute);
    modified = false;
    // A name without a digest (written by hand): the chain as restored is the preset's.
    awaitingBaseline = baseline.isEmpty();
    if (name.isNotEmpty())
        hostState.refresh(); // the mark at once, not at the next save
}

void ChainPresets::addValues (juce::XmlElement& root)
{
    if (name.isEmpty())
        return;
    if (awaitingBaseline)
    {
        // The plug-ins' states as they give them back, which need not be the file's bytes.
        baseline = digestOf (root);
        awaitingBaseline = false;
    }
    root.setAttribute (nameAttribute, name);
    root.setAttribute (digestAttribute, baseline);
}

void ChainPresets::stateSaved (const juce::XmlElement& saved)
{
    if (name.isNotEmpty())
        modified = digestOf (saved) != baseline;
}
