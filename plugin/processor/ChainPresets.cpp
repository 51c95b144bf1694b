#include "ChainPresets.h"

#include "SessionState.h"
#include "plugin/presets/ChainPresetFile.h"

std::unique_ptr<juce::XmlElement> ChainPresets::read (const juce::File& file)
{
    auto root = ChainPresetFile::read (file);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
        return nullptr;
    return SessionState::chainOnly (*root);
}

juce::String ChainPresets::chainText (const juce::XmlElement& state)
{
    return SessionState::chainOnly (state)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

bool ChainPresets::save (const juce::XmlElement& state, const juce::File& file)
{
    if (! ChainPresetFile::write (*SessionState::chainOnly (state), file))
        return false;
    name = file.getFileNameWithoutExtension();
    baseline = chainText (state);
    awaitingBaseline = modified = false;
    return true;
}

void ChainPresets::loaded (const juce::File& file)
{
    name = file.getFileNameWithoutExtension();
    awaitingBaseline = true;
    modified = false;
}

void ChainPresets::stateSaved (const juce::XmlElement& state)
{
    if (name.isEmpty())
        return;
    auto text = chainText (state);
    if (awaitingBaseline)
    {
        // The plug-ins' states as they give them back, which need not be the file's bytes.
        baseline = std::move (text);
        awaitingBaseline = false;
        return;
    }
    modified = text != baseline;
}
