/*
 * Runs a plug-in scan from the command line, and prints the known plug-ins grouped by vendor. A
 * scan checks its options, the worker and the folders first, then starts the processor's scan and
 * stays in a loop that pumps messages, shows progress and watches for an interruption until the
 * processor's finished count changes. The closing figures come from the activity log, the known
 * list and the blacklist, not from the loop. Listing starts no scan: it reads the list a new
 * processor holds.
 */
#include "ScanCommand.h"

#include "Interruption.h"
#include "Terminal.h"
#include "plugin/common/AppDataFolder.h"
#include "plugin/processor/VintaroAudioProcessor.h"

#include <iostream>
#include <map>

namespace
{
const char* workerName()
{
   #if JUCE_WINDOWS
    return "VintaroScanner.exe";
   #else
    return "VintaroScanner";
   #endif
}

// Called on each turn of the scan loop, so lastFile, owned by the caller, keeps piped output to
// one line per file instead of one per poll.
void showProgress (bool terminal, float progress, const juce::String& file, juce::String& lastFile)
{
    // The text may be empty or no absolute path, which juce::File's ordinary constructor does not
    // accept; only the last part is wanted for the bar's label.
    const auto name = juce::File::createFileWithoutCheckingPath (file).getFileName();
    if (terminal)
        Terminal::drawProgressBar (progress, name);
    else if (file.isNotEmpty() && file != lastFile)
        std::cout << "scanning: " << file << std::endl;
    lastFile = file;
}
} // namespace

juce::String ScanCommand::help()
{
    return "vintaro-cli scan [--paths DIR...] [--skip-after SECONDS]\n"
           "    the editor's full plug-in scan (the DIRs, up to the next --option, are added to the scan\n"
           "    folders); a file that keeps the worker busy longer than SECONDS is skipped and blacklisted,\n"
           "    as the editor's skip button does\n"
           "vintaro-cli list [--json]           the known plug-ins by vendor\n";
}

juce::File ScanCommand::findWorker()
{
    // Beside the program, behind any link to it (a package's /usr/bin entry is one). The
    // framework's answer on Linux is the name it was started by, a bare one when it was found
    // on the PATH; the kernel knows the file.
   #if JUCE_LINUX
    const auto program = juce::File ("/proc/self/exe").getLinkedTarget();
   #else
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
   #endif
    const auto beside = program.getSiblingFile (workerName());
    if (beside.existsAsFile())
        return beside;
   #if JUCE_WINDOWS
    const juce::File folders[] { juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files/VST3") };
    const char* arch = "x86_64-win";
   #else
    const juce::File folders[] { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
                                 juce::File ("/usr/lib/vst3") };
    const char* arch = "x86_64-linux";
   #endif
    // An installed bundle carries the worker too.
    for (const auto& folder : folders)
        if (const auto inBundle = folder.getChildFile ("Vintaro 1.2.vst3/Contents").getChildFile (arch).getChildFile (workerName());
            inBundle.existsAsFile())
            return inBundle;
    // An empty File is the "not found" answer; existsAsFile is false for it, which scan turns into
    // an error.
    return {};
}

int ScanCommand::scan (CliArguments& args)
{
    const auto paths = args.takeList ("--paths");
    // Without the option this is 0, and the loop's idle check needs a value above 0 to act.
    const double skipAfter = args.takeNumber ("--skip-after").value_or (0.0);
    args.expectNothingLeft();
    if (skipAfter < 0.0)
        throw CliError ("--skip-after must be 0 (never skip) or more seconds");
    const auto worker = findWorker();
    if (! worker.existsAsFile())
        throw CliError ("the scanner worker (" + juce::String (workerName()) + ") was found neither beside vintaro-cli nor in the installed bundle");

    VintaroAudioProcessor processor { VintaroAudioProcessor::Session::apart };
    processor.setScannerWorkerFile (worker);
    for (const auto& path : paths)
    {
        // getChildFile returns an absolute path unchanged, so only relative ones are resolved
        // against the working directory.
        const auto dir = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        if (! dir.isDirectory())
            throw CliError (dir.getFullPathName() + ": not a folder");
        processor.getScanSettings().addScanPath (dir.getFullPathName());
    }

    const int knownBefore = processor.getKnownPluginList().getNumTypes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Read before the scan starts: the loop waits for the count to differ from this value, so even
    // a scan that ends at once is noticed.
    const int finished = processor.getScanFinishedCount();
    const bool terminal = Terminal::stdoutIsTerminal();
    juce::String lastFile;
    // Ctrl+C ends the scan early and keeps what it found.
    Interruption::watch();
    // Makes the stop request and its message happen once. The loop still runs on afterwards until
    // the processor counts the scan as finished, so the summary is not printed while the scan is
    // winding down.
    bool stopAsked = false;
    processor.startPluginScan();
    while (processor.getScanFinishedCount() == finished)
    {
        if (Interruption::requested() && ! stopAsked)
        {
            stopAsked = true;
            processor.stopPluginScan();
            std::cout << (terminal ? "\n" : "") << "stopping: what was found so far is kept" << std::endl;
        }
        // Pumps messages for about 100 ms instead of sleeping, since this is the message thread
        // and queued callbacks would otherwise not run. It also sets how often progress is drawn
        // and Ctrl+C is looked at.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        showProgress (terminal, processor.getScanProgress(), processor.getCurrentScanFile(), lastFile);
        // What the editor's "跳过当前插件" does, when a file keeps the worker busy too long.
        const auto idleMs = juce::Time::currentTimeMillis() - processor.getLastScanActivityMs();
        if (skipAfter > 0.0 && (double) idleMs > skipAfter * 1000.0 && processor.getCurrentScanFile().isNotEmpty()
            && ! processor.requestSkipCurrentPlugin())
            std::cout << (terminal ? "\n" : "") << "skipped and blacklisted: " << processor.getCurrentScanFile() << std::endl;
    }
    // The progress bar leaves its line open; this ends it so the summary starts on a fresh one.
    if (terminal)
        std::cout << std::endl;

    // What became of each file, as the scan's own activity log has it.
    int failed = 0, skipped = 0;
    // A log that cannot be read loads as empty text and gives zero for both counts.
    for (const auto& line : juce::StringArray::fromLines (AppDataFolder::get().getChildFile ("ScanActivity.log").loadFileAsString()))
    {
        // Only lines with a FINISHED status other than OK are counted. The skip test leaves the
        // bracket open, so any status beginning with SKIP matches, and whatever remains is a
        // failure.
        if (! line.contains ("FINISHED[") || line.contains ("FINISHED[OK]"))
            continue;
        (line.contains ("FINISHED[SKIP") ? skipped : failed) += 1;
    }
    const auto& known = processor.getKnownPluginList();
    // The "new" figure is the list's net growth, held at zero: 40 entries before and 38 after
    // print 0, not -2.
    std::cout << "found " << known.getNumTypes() << " plug-in(s) (" << juce::jmax (0, known.getNumTypes() - knownBefore) << " new), "
              << failed << " file(s) failed, " << skipped << " skipped, "
              << processor.getScanSettings().getBlacklist().size() << " blacklist entr(y/ies), "
              << juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 1) << " s" << std::endl;
    // Failed or skipped files and an early stop still exit with 0; only the errors thrown above
    // change that.
    return 0;
}

int ScanCommand::list (CliArguments& args)
{
    const bool json = args.takeFlag ("--json");
    args.expectNothingLeft();
    VintaroAudioProcessor processor { VintaroAudioProcessor::Session::apart };
    // The map sorts the vendors by name; within a vendor the plug-ins keep the known list's order.
    std::map<juce::String, juce::Array<juce::PluginDescription>> byVendor;
    for (const auto& d : processor.getKnownPluginList().getTypes())
        byVendor[d.manufacturerName.isNotEmpty() ? d.manufacturerName : juce::String ("(unknown vendor)")].add (d);

    if (json)
    {
        juce::Array<juce::var> plugins;
        for (const auto& [vendor, descriptions] : byVendor)
            for (const auto& d : descriptions)
            {
                // DynamicObject is reference counted: the var made below takes ownership, so
                // nothing deletes it by hand.
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("vendor", vendor);
                entry->setProperty ("name", d.name);
                entry->setProperty ("format", d.pluginFormatName);
                entry->setProperty ("file", d.fileOrIdentifier);
                entry->setProperty ("uid", d.uniqueId);
                plugins.add (juce::var (entry));
            }
        std::cout << juce::JSON::toString (plugins) << std::endl;
        return 0;
    }
    for (const auto& [vendor, descriptions] : byVendor)
    {
        std::cout << vendor << std::endl;
        for (const auto& d : descriptions)
            std::cout << "  " << d.name << "  (" << d.pluginFormatName << ")  " << d.fileOrIdentifier << std::endl;
    }
    return 0;
}
