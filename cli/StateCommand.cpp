/*
 * Prints a saved chain, or restores it to see what is lacking here. The show action works on the
 * parsed XML: it reads the slot records from the root element and formats each as text or JSON,
 * without making a processor. The check action turns the file into the plug-in's own block, gives
 * it to a processor and reports what that processor then holds, so its answer depends on this
 * machine's plug-ins. Both leave unreadable files to StateFileReader, whose CliError passes
 * through to the caller.
 */
#include "StateCommand.h"

#include "StateFileReader.h"
#include "plugin/processor/SessionState.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <iostream>

namespace
{
// Text output shows an unset hotkey as a dash; the JSON gives an empty string instead.
juce::String hotkeyText (const HotkeyCombo& combo) { return combo.isEmpty() ? juce::String ("-") : combo.getDisplayText(); }

// The raw pointer returned at the end becomes a juce::var, which takes a counted reference and so
// owns the object.
juce::var slotToJson (const SlotRecord& record, int position)
{
    auto* slot = new juce::DynamicObject();
    slot->setProperty ("position", position);
    // An empty path is the mark of a record that could not be restored and is carried along as
    // saved; slotToText makes the same test.
    slot->setProperty ("kept", record.pluginPath.isEmpty());
    slot->setProperty ("displayName", record.displayName);
    slot->setProperty ("pluginName", record.pluginName);
    slot->setProperty ("pluginPath", record.pluginPath);
    // The absolute-path test comes first because juce::File is not meant to be built from anything
    // else, so a path that is relative or not a path at all counts as not installed. exists() also
    // accepts folders, which a VST3 bundle is.
    slot->setProperty ("installedHere", record.pluginPath.isNotEmpty() && juce::File::isAbsolutePath (record.pluginPath)
                                            && juce::File (record.pluginPath).exists());
    slot->setProperty ("slotUid", record.slotUid);
    slot->setProperty ("enabled", record.enabled);
    slot->setProperty ("armed", record.fadeEnabled);
    slot->setProperty ("engaged", record.rampEngaged);
    slot->setProperty ("fadeInMs", record.fadeInMs);
    slot->setProperty ("fadeOutMs", record.fadeOutMs);
    slot->setProperty ("startHotkey", record.startHotkey.isEmpty() ? juce::String() : record.startHotkey.getDisplayText());
    slot->setProperty ("stopHotkey", record.stopHotkey.isEmpty() ? juce::String() : record.stopHotkey.getDisplayText());
    return slot;
}

juce::String slotToText (const SlotRecord& record, int position, int instUid)
{
    juce::String text;
    // A kept record gets this one line only; the path, ramp and hotkey details below are left out.
    if (record.pluginPath.isEmpty())
        return text << position << ". (kept as saved: " << record.pluginName << ", not restorable here)\n";

    const bool here = juce::File::isAbsolutePath (record.pluginPath) && juce::File (record.pluginPath).exists();
    const auto name = record.displayName.isNotEmpty() ? record.displayName : record.pluginName;
    text << position << ". " << name << (record.enabled ? "" : "  [off]") << (here ? "" : "  [placeholder: not installed here]") << "\n"
         << "   plug-in: " << record.pluginName << "  " << record.pluginPath << "\n"
         << "   ramp: " << (record.fadeEnabled ? "armed" : "not armed") << (record.rampEngaged ? ", engaged" : "")
         << ", fade in " << record.fadeInMs << " ms, fade out " << record.fadeOutMs << " ms\n"
         << "   hotkeys: start " << hotkeyText (record.startHotkey) << ", stop " << hotkeyText (record.stopHotkey) << "\n";
    // Bindings are looked up by instance and slot together: instUid 7 with slotUid 3 gives "7:3".
    // The instance number is the one saved in the file, not that of a running plug-in.
    const auto key = juce::String (instUid) + ":" + juce::String (record.slotUid);
    if (const auto partner = RampBindings::getPartner (key); partner.isNotEmpty())
        text << "   bound to: " << partner << "\n";
    return text;
}
} // namespace

juce::String StateCommand::help()
{
    return "vintaro-cli state show FILE [--json]   print a saved chain (XML, host block or .vstpreset)\n"
           "vintaro-cli state check FILE           list the plug-ins this machine lacks (exit 1 when any)\n"
           "                                       and each loaded plug-in's latency\n";
}

int StateCommand::run (CliArguments& args)
{
    const auto action = args.takePositional ("state action (show or check)");
    const bool json = args.takeFlag ("--json");
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (args.takePositional ("state file")));
    // Leftover words are refused before the file is opened or the action is compared.
    args.expectNothingLeft();
    if (action == "show")
        return show (file, json);
    if (action == "check")
        return check (file);
    throw CliError ("unknown state action: " + action + " (show or check)");
}

int StateCommand::show (const juce::File& file, bool json)
{
    // Dereferenced below without a null check: read throws when the file holds no state.
    const auto root = StateFileReader::read (file);
    const auto records = SessionState::readRecords (*root);
    // A state without the attribute counts as instance 0, so its binding keys start with "0:".
    const int instUid = root->getIntAttribute ("instUid", 0);

    if (json)
    {
        juce::Array<juce::var> slots;
        // Positions count from 1, as in the text output: records[0] is slot 1.
        for (size_t i = 0; i < records.size(); ++i)
            slots.add (slotToJson (records[i], (int) i + 1));
        auto* state = new juce::DynamicObject();
        state->setProperty ("instUid", instUid);
        state->setProperty ("monoProcessing", root->getBoolAttribute ("monoProcessing", false));
        state->setProperty ("slots", slots);
        std::cout << juce::JSON::toString (juce::var (state)) << std::endl;
        return 0;
    }

    juce::String text;
    text << "Vintaro state: " << (int) records.size() << " slot(s), mono processing "
         << (root->getBoolAttribute ("monoProcessing", false) ? "on" : "off") << "\n";
    for (size_t i = 0; i < records.size(); ++i)
        text << slotToText (records[i], (int) i + 1, instUid);
    std::cout << text.toStdString();
    return 0;
}

int StateCommand::check (const juce::File& file)
{
    const auto block = StateFileReader::readAsBlock (file);
    // Restored exactly as the plug-in restores it: the same known list, the same matching.
    VintaroAudioProcessor processor { VintaroAudioProcessor::Session::apart };
    // Must come before the missing report and the slot loop, which both describe the chain
    // restored here.
    processor.setStateInformation (block.getData(), (int) block.getSize());
    const auto missing = processor.getMissingReport();
    for (const auto& name : missing)
        std::cout << "missing: " << name << std::endl;
    // What each loaded plug-in reports once it runs here (a placeholder has none).
    for (int i = 0; i < processor.getNumSlots(); ++i)
        if (auto* plugin = processor.getSlotInstance (i))
            std::cout << "latency: " << (i + 1) << ". " << processor.getSlotDisplayName (i) << "  "
                      << plugin->getLatencySamples() << " samples" << std::endl;
    std::cout << processor.getNumSlots() << " slot(s), " << missing.size() << " missing on this machine" << std::endl;
    // A missing plug-in is a result, not an error: nothing is thrown, the whole report is printed
    // first, and the exit code of 1 lets a script tell.
    return missing.isEmpty() ? 0 : 1;
}
