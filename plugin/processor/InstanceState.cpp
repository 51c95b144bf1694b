/*
 * Builds the instance's state as one XML tree, packs it into a memory block for the host, and puts
 * such a tree back into the live objects. save chooses how fresh the plug-in states must be, lets
 * make build the tree, and reports a refusal by its return value. restore sets the single values
 * first, then replaces the slots, then lets names, controls and hotkeys catch up with the new
 * chain.
 */
#include "InstanceState.h"

#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/UiText.h"
#include "plugin/floating/RecorderDisplaySettings.h"

std::unique_ptr<juce::XmlElement> InstanceState::make (SessionPersistence::PluginStates states)
{
    auto root = std::make_unique<juce::XmlElement> (SessionState::rootTag);
    root->setAttribute ("monoProcessing", ctx.monoProcessing.load() ? 1 : 0);
    root->setAttribute ("alignLatency", ctx.renderer.isAligningLatency() ? 1 : 0);
    SessionState::writeDisplayValues (*root, RecorderDisplaySettings::get().getValues());
    root->setAttribute ("instUid", ctx.chain.getInstUid());
    SessionState::writeMacroValues (*root, ctx.controls.macroValues());
    ctx.persistence.saveSlots (*root, states);
    ctx.controls.getScenes().save (*root);
    if (addValues)
        addValues (*root);
    return root;
}

bool InstanceState::save (juce::MemoryBlock& destination, HostStateExchange::SaveKind kind)
{
    using Kind = HostStateExchange::SaveKind;
    using States = SessionPersistence::PluginStates;
    // ownFields maps to reuse, and the remaining kind, withPluginChanges, to reuseUnchanged.
    const auto root = make (kind == Kind::full ? States::fresh : kind == Kind::ownFields ? States::reuse : States::reuseUnchanged);
    juce::AudioProcessor::copyXmlToBinary (*root, destination);

    // The limit applies to the packed block, so it can be tested only after copyXmlToBinary.
    const bool refused = destination.getSize() > SessionState::maxSavedStateBytes;
    if (refused)
    {
        destination.reset();
        // lastSaveRefused still holds the previous save's outcome here: refused, refused,
        // accepted, refused sets the notice on the first and the fourth.
        if (! lastSaveRefused)
            ctx.report.pendingNotice = UiText::str (UiText::stateTooLargeToSave);
    }
    else if (onSaved)
    {
        onSaved (*root);
    }
    lastSaveRefused = refused;
    return ! refused;
}

void InstanceState::restore (const juce::XmlElement& root)
{
    ctx.monoProcessing = root.getBoolAttribute ("monoProcessing", false);
    // A project saved before the switch existed keeps the timing it was mixed with.
    ctx.renderer.setAlignLatency (root.getBoolAttribute ("alignLatency", false));
    const int savedInstUid = root.getIntAttribute ("instUid", 0);
    // A missing or too small uid leaves the chain's present one in place.
    if (savedInstUid >= SessionState::minInstUid)
        ctx.chain.setInstUid (savedInstUid);
    restoreDisplayValues (root);

    ctx.controls.beforeRestore();
    // The restored chain replaces this one: the old slots' hotkeys go with them.
    for (int i = 0; i < ctx.chain.size(); ++i)
        ctx.hotkeys.unregister (ctx.chain.slotAt (i));
    ctx.persistence.restoreSlots (root);
    ctx.afterChainReplaced();
    ctx.slotNames.apply();
    ctx.controls.afterRestore (root);

    // Hotkeys are registered from a posted callback, so the restore never waits for the
    // hotkey thread.
    DiagnosticLog::appendEditorTrace ("setState: scheduling deferred restore");
    // The callback holds references to the hotkeys and the scenes, not to this object, so both
    // must still exist when it runs.
    ctx.post ([&hotkeys = ctx.hotkeys, &scenes = ctx.controls.getScenes()] {
        DiagnosticLog::appendEditorTrace ("setState: deferred restore begin");
        hotkeys.registerStored();
        scenes.registerStored();
    });
}

void InstanceState::restoreDisplayValues (const juce::XmlElement& root)
{
    // The floating window's look is the session's: an instance apart leaves it alone.
    auto& display = RecorderDisplaySettings::get();
    // When no values can be read, the current look stays as it is.
    if (const auto values = SessionState::readDisplayValues (root, display.getValues()); values && ctx.inSession)
    {
        display.setValues (*values);
        display.applyTheme (values->theme);
        display.saveDisplaySettings();
    }
}
