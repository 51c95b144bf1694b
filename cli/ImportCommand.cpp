/*
 * Loads one chain of a Studio One file into a processor of its own and prints what was loaded, not
 * found and skipped. run takes all its arguments before it parses the file, drops the chains
 * without inserts and lets chooseChain pick among the rest. The state is written only with --out,
 * after the report, through OutputFile. Bad arguments and unusable files leave as CliError.
 */
#include "ImportCommand.h"

#include "CliNumber.h"
#include "OutputFile.h"
#include "plugin/common/UiText.h"
#include "plugin/import/StudioOneChainImport.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <iostream>

using UiText::str;

namespace
{
// Returns a reference into the vector passed in, so that vector must outlive the result.
const StudioOneChainImport::Chain& chooseChain (const std::vector<StudioOneChainImport::Chain>& chains, const juce::String& wanted)
{
    if (chains.size() == 1 && wanted.isEmpty())
        return chains.front();
    if (wanted.isEmpty())
    {
        juce::String names;
        for (size_t i = 0; i < chains.size(); ++i)
            names << (i == 0 ? "" : ", ") << (int) i + 1 << " \"" << chains[i].name << "\"";
        throw CliError ("the file holds several chains; choose one with --chain: " + names);
    }
    for (const auto& chain : chains)
        if (chain.name == wanted)
            return chain;
    // Names were tried first, so a chain named "2" wins over the second one. Numbers count only
    // the chains handed in: with an empty chain before B and C in the file, 1 means B.
    if (const auto number = CliNumber::parseWhole (wanted); number && *number >= 1 && *number <= (juce::int64) chains.size())
        return chains[(size_t) *number - 1];
    throw CliError ("no chain named or numbered " + wanted);
}
} // namespace

juce::String ImportCommand::help()
{
    return "vintaro-cli import FILE.(multipreset|fxchain|song) [--chain NAME|N] [--out STATE]\n"
           "    appends the chain's VST3 plug-ins (known ones, with their presets) to an empty chain;\n"
           "    writes the resulting state with --out, else reports what would be imported\n";
}

int ImportCommand::run (CliArguments& args)
{
    const auto chainOption = args.takeOption ("--chain");
    if (chainOption && chainOption->isEmpty())
        throw CliError ("--chain needs a value");
    // Empty now means that no --chain was given, as an empty value was refused above.
    const auto wanted = chainOption.value_or (juce::String());
    const auto out = args.takeOption ("--out");
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.takePositional ("Studio One file"));
    args.expectNothingLeft();

    const auto parsed = StudioOneChainImport::parseFile (file);
    if (parsed.error.isNotEmpty())
        throw CliError (str (UiText::importParseFailed).replace ("\n", " ") + parsed.error);
    std::vector<StudioOneChainImport::Chain> importable;
    for (const auto& chain : parsed.chains)
        if (! chain.inserts.empty())
            importable.push_back (chain);
    if (importable.empty())
        throw CliError (str (UiText::importNothing).replace ("\n", " "));

    const auto& chain = chooseChain (importable, wanted);
    VintaroAudioProcessor processor { VintaroAudioProcessor::Session::apart };
    // Plug-ins not found or skipped are only reported; the exit code stays 0.
    const auto result = processor.addPluginsWithStates (chain);

    auto report = str (UiText::importLoadedHead) + juce::String (result.loaded) + str (UiText::importLoadedTail);
    if (! result.notLoaded.isEmpty())
        report << str (UiText::importNotFound) << result.notLoaded.joinIntoString (", ");
    if (! result.skipped.isEmpty())
        report << str (UiText::importSkipped) << result.skipped.joinIntoString (", ");
    std::cout << report << std::endl;

    if (out)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        OutputFile target (juce::File::getCurrentWorkingDirectory().getChildFile (*out));
        // The result of write is not checked here: the stream notes a failure for commit, and as a
        // temporary it is gone before commit runs.
        target.createStream()->write (state.getData(), state.getSize());
        target.commit();
    }
    return 0;
}
