#include "ChainPresets.h"

#include "SessionState.h"
#include "plugin/common/UiText.h"
#include "plugin/presets/ChainPresetFile.h"

ChainPresets::ChainPresets (InstanceState& s, UserEdits& e, HostStateExchange& h, LoadReport& r)
    : state (s), edits (e), hostState (h), report (r)
{
    state.onSaved = [this] (const juce::XmlElement& saved) { stateSaved (saved); };
}

std::unique_ptr<juce::XmlElement> ChainPresets::read (const juce::File& file)
{
    auto root = ChainPresetFile::read (file);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
        return nullptr;
    return SessionState::chainOnly (*root);
}

juce::String ChainPresets::chainText (const juce::XmlElement& saved)
{
    return SessionState::chainOnly (saved)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

bool ChainPresets::save (const juce::File& file)
{
    const auto saved = state.make (SessionPersistence::PluginStates::fresh);
    if (! ChainPresetFile::write (*SessionState::chainOnly (*saved), file))
        return false;
    name = file.getFileNameWithoutExtension();
    baseline = chainText (*saved);
    awaitingBaseline = modified = false;
    return true;
}

bool ChainPresets::load (const juce::File& file)
{
    const auto preset = read (file);
    if (preset == nullptr)
        return false;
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

void ChainPresets::stateSaved (const juce::XmlElement& saved)
{
    if (name.isEmpty())
        return;
    auto text = chainText (saved);
    if (awaitingBaseline)
    {
        // The plug-ins' states as they give them back, which need not be the file's bytes.
        baseline = std::move (text);
        awaitingBaseline = false;
        return;
    }
    modified = text != baseline;
}
