// vintaro-cli: the plug-in's chain engine without a host. Every command runs the plug-in's own
// code (the same library); errors are one line on stderr and a non-zero exit code.
#include "CliArguments.h"
#include "CliPlatform.h"
#include "ImportCommand.h"
#include "ReadOnlyAppData.h"
#include "RenderCommand.h"
#include "ScanCommand.h"
#include "StateCommand.h"
#include "plugin/common/AppDataFolder.h"
#include "plugin/floating/RecorderController.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
juce::String usage()
{
    return "usage: vintaro-cli [--appdata DIR] COMMAND ...\n\n" + ScanCommand::help() + StateCommand::help() + ImportCommand::help()
           + RenderCommand::help()
           + "\n--appdata DIR uses another application-data folder (known plug-ins, blacklist, logs)\n";
}

int runCommand (CliArguments& args)
{
    if (auto folder = args.takeOption ("--appdata"))
    {
        const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (*folder);
        if (dir.existsAsFile())
            throw CliError (dir.getFullPathName() + ": --appdata must name a folder");
        AppDataFolder::useInstead (dir);
    }
    const bool help = args.takeFlag ("--help") || args.takeFlag ("-h");
    const auto command = args.takeOptionalPositional();
    if (! command || (help && ! command))
    {
        std::cout << usage();
        return command || help ? 0 : 2;
    }
    if (help)
    {
        std::cout << (*command == "state" ? StateCommand::help() : *command == "import" ? ImportCommand::help()
                      : *command == "render" ? RenderCommand::help()
                      : *command == "scan" || *command == "list" ? ScanCommand::help() : usage());
        return 0;
    }

    // Only the scan's job is to write there (the cache, the blacklist, the manifest).
    std::optional<ReadOnlyAppData> readOnly;
    if (*command != "scan")
        readOnly.emplace();
    // The chain engine needs the framework's message loop, as in a host; the session's
    // recorder and its window, its ramp channel and hotkeys belong to the hosts the user plays
    // through, not to this program (its instances are made apart from the session too).
    RecorderController::keepOutOfThisProcess();
    juce::ScopedJuceInitialiser_GUI framework;
    if (*command == "scan")
        return ScanCommand::scan (args);
    if (*command == "list")
        return ScanCommand::list (args);
    if (*command == "state")
        return StateCommand::run (args);
    if (*command == "import")
        return ImportCommand::run (args);
    if (*command == "render")
        return RenderCommand::run (args);
    throw CliError ("unknown command: " + *command + " (try --help)");
}
} // namespace

int main (int argc, char** argv)
{
    // Before anything is written, the copied application data included.
    CliPlatform::letWritesFailPastFileSizeLimit();
    juce::StringArray words;
    for (int i = 1; i < argc; ++i)
        words.add (juce::CharPointer_UTF8 (argv[i]));
    CliArguments args (words);
    try
    {
        return runCommand (args);
    }
    catch (const CliError& e)
    {
        std::cerr << "vintaro-cli: " << e.what() << std::endl;
        return e.exitCode;
    }
    catch (const std::exception& e)
    {
        std::cerr << "vintaro-cli: " << e.what() << std::endl;
        return 3;
    }
}
