#pragma once

#include "ChainModel.h"
#include "IdentityMatcher.h"
#include "LoadReport.h"
#include "plugin/hosting/PluginLoader.h"
#include "plugin/discovery/ScanService.h"
#include "plugin/import/StudioOneChainImport.h"

/** Puts plug-ins into the chain: a picked description, an already created instance, the
    inserts of an imported chain, a complete slot from a restore, and the plug-ins of
    placeholders once they become available (with a growing pause after each failure).
    Each new instance gets the processor as its listener exactly once. A sandboxed instance
    that does not start within the wait SandboxWaitScope allows goes on starting without the
    message thread: the slot keeps its launch and takes the instance when it is ready.
    Message thread (restores are moved there); the chain's locks are taken by ChainModel. */
class SlotAssembler
{
public:
    struct Context
    {
        ChainModel& chain;
        PluginLoader& loader;
        ScanService& scans;
        LoadReport& report;
        juce::AudioProcessorListener& listener;
        std::function<PluginLoader::Settings()> loadSettings;
        std::function<void()> updateLatency;
        /** The program that runs sandboxed slots. */
        std::function<juce::File()> sandboxProgram;
    };

    /** Longest pause between two revival attempts of a placeholder whose plug-in fails to load. */
    static constexpr juce::uint32 maxRevivePauseMs = 5 * 60 * 1000;
    static constexpr juce::uint32 firstRevivePauseMs = 2000;

    explicit SlotAssembler (Context context);
    ~SlotAssembler();

    /** Loads and appends a fully wet slot; false with report.lastLoadError set. */
    bool addPluginToChain (const juce::PluginDescription& description);
    /** Appends an already created and prepared instance as a new, fully wet slot. */
    void appendLoadedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                             const juce::PluginDescription& description);

    struct ImportResult
    {
        int loaded = 0;
        juce::StringArray notLoaded;
        juce::StringArray skipped;
    };
    ImportResult addPluginsWithStates (const StudioOneChainImport::Chain& chain);

    /** Creates an instance with the current settings, in a sandbox process when asked; the
        report's notice and error follow it. Without the sandbox program the plug-in runs here
        and the notice says why. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description,
                                                               bool sandboxed = false, const juce::MemoryBlock& state = {},
                                                               std::shared_ptr<SandboxLaunch>* launch = nullptr);
    /** The same without touching the report. With state (when not empty) in place. A sandbox
        still starting after the wait goes to launch (no instance, no error). */
    PluginLoader::Result load (const juce::PluginDescription& description, bool sandboxed, const juce::MemoryBlock& state = {},
                               std::shared_ptr<SandboxLaunch>* launch = nullptr);
    /** Gives slots whose sandbox has started their instance; how many. */
    int adoptLaunchedSandboxes();
    /** Runs the slot's plug-in in a sandbox process or back in this one, keeping its state
        (beforeInstanceGoes runs just before the old instance leaves the slot); false, with
        report.lastLoadError set, when the new instance cannot be made. A placeholder keeps
        the choice for when its plug-in comes back; a sandbox still starting takes the slot
        once it is ready. */
    bool switchSandbox (int index, bool sandboxed, const std::function<void()>& beforeInstanceGoes);
    /** Ends the slot's sandbox still starting, if any: the slot stays as it is. */
    void cancelLaunch (int index);
    /** A complete slot made ready to join the chain: the chain's rate, the processor listening. */
    void readySlot (ChainSlot& slot);
    /** Appends a complete slot (instance or placeholder), its settings already in place. */
    void appendSlot (ChainSlot&& slot);
    /** Releases and destroys a slot's instance once the slot is out of the chain. */
    void disposeSlot (ChainSlot& removed);

    /** Loads the plug-ins of placeholders that have become available; how many.
        ignorePauses: after a scan every placeholder is tried again at once. */
    int reviveMissingSlots (bool ignorePauses);

private:
    Context ctx;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    bool reviveSlot (int index, juce::uint32 now, bool ignorePauses);
    static void notePause (ChainSlot& slot, juce::uint32 now);
};
