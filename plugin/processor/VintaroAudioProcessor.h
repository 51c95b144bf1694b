#pragma once

#include "AudioRenderer.h"
#include "ChainModel.h"
#include "ChainPresets.h"
#include "HostControls.h"
#include "HostLatency.h"
#include "HostStateExchange.h"
#include "IdentityResolver.h"
#include "InstanceState.h"
#include "LoadReport.h"
#include "plugin/hosting/PluginLoader.h"
#include "plugin/triggers/RampBindings.h"
#include "RampRouter.h"
#include "SessionPersistence.h"
#include "SlotAssembler.h"
#include "SlotHotkeys.h"
#include "SlotNameSync.h"
#include "SlotSandboxStatus.h"
#include "UserEdits.h"
#include "plugin/common/DiagnosticLog.h"
#include "plugin/discovery/ScanService.h"
#include "plugin/sandbox/SandboxedPluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in instance the host creates: a thin facade over the collaborators that do the
    work. Where each behaviour lives:

    | behaviour                                             | class                |
    |-------------------------------------------------------|----------------------|
    | slots, uids and ramp keys, structural edits, getters   | ChainModel           |
    | creating an instance and settling its channel layout   | PluginLoader         |
    | picking a saved plug-in among a file's candidates      | IdentityMatcher      |
    | HIT/SCAN/MISS/AMBIG: saved identity to description     | IdentityResolver     |
    | appending slots, importing, reviving, sandbox switches | SlotAssembler        |
    | processBlock: ramps, mixing, long blocks, play head    | AudioRenderer, SlotMixer |
    | dry paths delayed by each slot's latency               | SlotDelayLine        |
    | the host's bypass, as late as the chain's latency      | HostBypass           |
    | one reading of a plug-in's latency and tail            | PluginTiming (hosting) |
    | each slot's time per block, for the rack's figures     | SlotLoadMeter, CycleClock |
    | the host's "渐变 N" and "宏 N" parameters, ramp numbers  | HostParameters, ChainModel |
    | scenes: bank, recall, glide, "场景", programs, hotkeys | SceneControl, SceneBank, SceneRecall, SceneGlide, SceneParameter, SceneHotkeys, SceneState |
    | host parameters, macros, notes joined to blocks and state | HostControls       |
    | calls into the host only on its UI thread, latency     | HostThread, HostLatency |
    | macros' targets: learnt, edited, looked up, moved      | ParameterLearn, MacroMappings, MacroDriver |
    | MIDI notes that engage ramps                          | NoteTriggers         |
    | ramp commands, partners, the session-wide channel      | RampRouter           |
    | per-slot start/stop hotkeys                            | SlotHotkeys          |
    | the state's root values around the saved slots         | InstanceState        |
    | saving and restoring the chain, kept slots             | SessionPersistence, SessionState |
    | undo and redo of the user's chain edits                | EditHistory, UserEdits |
    | host saves/restores from other threads, bounded waits  | HostStateExchange    |
    | chain presets: the chain's state to and from a file    | ChainPresets; ChainPresetFile, ChainPresetLibrary (presets) |
    | known plug-ins, scans, files examined in the worker    | ScanService          |
    | names from SlotNames.xml                               | SlotNameSync         |
    | a sandboxed slot's state as the rack shows it          | SlotSandboxStatus    |
    | user-facing texts and log fragments                    | UiText (plugin/common) |

    Threading model:
    - Message thread: construction and destruction, every chain operation below, the editor,
      the 500 ms timer (revival, ramp-channel upkeep, slot names, the first-block trace, the
      kept host state), posted callbacks (hotkey presses, latency updates, scan completion).
    - Audio thread: processBlock only, holding the chain lock for the whole block; it never
      allocates, logs or waits for anything else. Hosts may also set the ramp parameters from
      it or any other thread (HostParameters queues them lock-free).
    - Host threads: getStateInformation and setStateInformation are moved to the message
      thread with a bounded wait (HostStateExchange); prepareToPlay and releaseResources take
      the chain lock.
    - Background: the scan thread (ScanService, joined before the processor goes), the
      hotkey thread (posts presses to the message thread), worker connection threads.

    Locks, never one inside another except structure before chain:
    - chain lock (the framework's callback lock): the slot vector and every slot field but
      the hotkeys; held by processBlock for a whole block, so edits fall between blocks;
    - structure lock (ChainModel): structural edits and saving, never the audio thread;
    - hotkey lock (SlotHotkeys): the slots' hotkey fields;
    - ScanService's status lock and the blacklist's lock; HostStateExchange's lock. */
class VintaroAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorListener,
                              public juce::AsyncUpdater,
                              public juce::Timer
{
public:
    static constexpr const char* pluginName = "Vintaro 1.2";
    static constexpr double maxFadeMs = ChainSlot::maxFadeMs;
    static constexpr juce::int64 maxSideFileBytes = SlotNameSync::maxFileBytes;

    /** Whether an instance takes part in the user's session: the session-wide ramp channel
        (its ramps shown and triggered from elsewhere, partners in other instances triggered
        from it), the system-wide hotkeys, the recorder and the floating window's look and
        ramp numbers. A host's instances do; one that a program of this project makes for its
        own work (a render, a state read) stays apart, so nothing it does reaches the
        instances the user plays through, and a slot bound to a partner outside its own chain
        triggers no partner. */
    enum class Session
    {
        joined,
        apart
    };

    explicit VintaroAudioProcessor (Session session = Session::joined);
    ~VintaroAudioProcessor() override;

    bool isInSession() const noexcept { return session == Session::joined; }

    //============================================================================== framework
    const juce::String getName() const override { return pluginName; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    /** The host's bypass: the input as late as the reported latency, the chain running unheard. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    /** The chain's tail (ChainModel::totalTailSeconds). */
    double getTailLengthSeconds() const override { return chain.totalTailSeconds(); }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    /** The programs are the eight scenes: a host's program change recalls one. */
    int getNumPrograms() override { return SceneControl::numPrograms; }
    int getCurrentProgram() override { return hostControls.getScenes().getCurrentProgram(); }
    void setCurrentProgram (int index) override { hostControls.getScenes().setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return hostControls.getScenes().getProgramName (index); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    static juce::File getAppDataFolder();
    /** True inside the scanner worker or the framework's build-time helper. */
    static bool isScannerHost();
    static bool isScannerHostName (const juce::String& hostFileName);

    //============================================================================== chain (message thread)
    bool addPluginToChain (const juce::PluginDescription& description);
    /** Appends an already created and prepared instance as a new, fully wet slot. */
    void appendLoadedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                             const juce::PluginDescription& description);
    using ImportResult = SlotAssembler::ImportResult;
    /** Appends the VST3 inserts of an imported chain that the known list has, each with its
        ".vstpreset" state; reports what loaded, what did not, and what was skipped. */
    ImportResult addPluginsWithStates (const StudioOneChainImport::Chain& chain);

    void removeSlot (int index);
    void moveSlot (int from, int to);
    void setSlotEnabled (int index, bool enabled);
    void setSlotDisplayName (int index, const juce::String& name);
    /** Runs the slot's plug-in in a sandbox process or back in this one, keeping its state;
        false (getLastLoadError) when the new instance cannot be made. A placeholder keeps the
        choice for when its plug-in comes back. */
    bool setSlotSandboxed (int index, bool sandboxed);
    bool isSlotSandboxChosen (int index) const { return chain.isSandboxed (index); }
    /** The slot's sandbox instance, when it runs in one. */
    SandboxedPluginInstance* getSlotSandbox (int index) const { return sandboxStatus.sandboxOf (index); }
    /** Whether the slot's sandbox went down (crash or hang); the slot plays its input. */
    bool isSlotCrashed (int index) const { return sandboxStatus.isCrashed (index); }
    /** The slot's sandbox is starting, preparing or taking a state: the slot plays dry (or
        its plug-in in the host) until it is ready. */
    bool isSlotLoading (int index) const { return sandboxStatus.isLoading (index); }
    /** Whether the slot's sandbox is alive but misses too many blocks (the slot plays mostly dry). */
    bool isSlotTooSlow (int index) const { return sandboxStatus.isTooSlow (index); }
    /** Whether the slot's sandbox holds a state larger than its pipe carries: saves keep the
        slot's last state that came through. */
    bool isSlotStateTooLarge (int index) const { return sandboxStatus.isStateTooLarge (index); }
    /** A fresh sandbox for a crashed slot, with its last known state. */
    bool reloadSlot (int index);
    /** The program that runs sandboxed slots (the scanner worker's, unless set). */
    void setSandboxProgram (const juce::File& file) { sandboxProgram = file; }

    int getNumSlots() const { return chain.size(); }
    juce::AudioPluginInstance* getSlotInstance (int index) const { return chain.getInstance (index); }
    juce::String getSlotDisplayName (int index) const { return chain.getDisplayName (index); }
    bool isSlotEnabled (int index) const { return chain.isEnabled (index); }
    bool isSlotMissing (int index) const { return chain.isMissing (index); }
    int getSlotUid (int index) const { return chain.getUid (index); }
    int findSlotByUid (int uid) const { return chain.findSlotByUid (uid); }
    /** The slot's plug-in's latency now (0 for a placeholder). */
    int getSlotLatencySamples (int index) const { return chain.getLatencySamples (index); }
    /** Message thread: the slot's smoothed time per block and share of the block period,
        measured while setMeasuringLoad is on (the editor turns it on while it is open). */
    SlotLoadMeter::Figure updateSlotLoad (int index) { return chain.updateLoad (index); }
    void setMeasuringLoad (bool shouldMeasure) { renderer.setMeasuringLoad (shouldMeasure); }
    juce::String getSlotKey (int index) const { return chain.getSlotKey (index); }
    int findSlotByKey (const juce::String& key) const { return chain.findSlotByKey (key); }
    void updateLatency();

    /** A prepared instance with an accepted layout, or none with errorText set. */
    std::unique_ptr<juce::AudioPluginInstance> createPluginInstanceChecked (const juce::PluginDescription& description,
                                                                            juce::String& errorText);

    juce::String getLastLoadError() const { return report.lastLoadError; }
    juce::String getPendingNotice() const { return report.pendingNotice; }
    void clearPendingNotice() { report.pendingNotice.clear(); }
    int getChainGeneration() const { return chain.getGeneration(); }
    int getInstUid() const { return chain.getInstUid(); }

    bool isMonoProcessing() const { return monoProcessing.load(); }
    void setMonoProcessing (bool shouldFold);
    /** Whether each slot's dry share (and a skipped slot's signal) is delayed by the slot's
        latency, so partial mixes are sample-aligned and the timing always matches the latency
        reported to the host. On for a new instance; off for a state saved without it. */
    bool isAligningLatency() const { return renderer.isAligningLatency(); }
    /** The rate the chain runs at (the last prepared one; 44.1 kHz before the first). */
    double getChainSampleRate() const { return renderer.getSampleRate(); }
    void setAlignLatency (bool shouldAlign);

    //============================================================================== ramps (message thread)
    bool isSlotFadeEnabled (int index) const { return chain.isFadeEnabled (index); }
    void setSlotFadeEnabled (int index, bool on);
    double getSlotFadeInMs (int index) const { return chain.getFadeInMs (index); }
    double getSlotFadeOutMs (int index) const { return chain.getFadeOutMs (index); }
    void setSlotFadeInMs (int index, double ms);
    void setSlotFadeOutMs (int index, double ms);
    float getSlotCurrentMix (int index) const { return chain.getCurrentMix (index); }
    bool isSlotRampEngaged (int index) const { return chain.isRampEngaged (index); }
    /** Engages or disengages the armed slot named by a ramp key: here, or through the ramp
        channel in whichever instance publishes it. */
    void setRampEngagedByKey (const juce::String& key, bool engage);
    /** Engages or disengages a slot and its bound partner. */
    void triggerRamp (int index, bool engage);
    juce::String getRampPartner (const juce::String& key) const;
    void setRampBinding (const juce::String& key, const juce::String& partner);

    HotkeyCombo getSlotStartHotkey (int index) const { return hotkeys.get (index, true); }
    HotkeyCombo getSlotStopHotkey (int index) const { return hotkeys.get (index, false); }
    /** Registers the combination system-wide (an empty one just clears); false, with the slot
        unchanged, when the system refuses it. May wait up to 3 s per step for the hotkey thread. */
    bool setSlotStartHotkey (int index, const HotkeyCombo& combo);
    bool setSlotStopHotkey (int index, const HotkeyCombo& combo);
    void clearSlotStartHotkey (int index);
    void clearSlotStopHotkey (int index);

    //============================================================================== restore
    /** Finds a saved plug-in (file, unique id, name) in the known list, scanning the file
        alone when the list does not know it, and appends it. */
    bool addPluginByIdentity (const juce::String& path, int wantedUid, const juce::String& wantedName);
    /** Loads the plug-ins of placeholder slots that have become available; how many. */
    int reviveMissingSlots() { return assembler.reviveMissingSlots (true); }
    juce::StringArray getMissingReport() const { return report.missingReport; }
    /** Whether the missing plug-ins are a chain preset's, not the project's. */
    bool isMissingReportFromPreset() const { return report.missingFromPreset; }
    void clearMissingReport() { report.missingReport.clear(); }
    int getNumKeptSlots() const { return persistence.getNumKeptSlots(); }

    //============================================================================== chain presets (message thread)
    /** Writes the chain, everything of the state but the instance's uid and the floating
        window's look, as a preset file; false when it cannot be written (the file is then
        as it was). */
    bool saveChainPreset (const juce::File& file) { return chainPresets.save (file); }
    /** Replaces the chain with a preset's (or a saved state's) as a host's restore does, the
        old chain fading out under the new one while the instance plays, as one undoable edit;
        false, with the chain unchanged, when the file holds no chain. The instance keeps its
        uid and look. */
    bool loadChainPreset (const juce::File& file) { return chainPresets.load (file); }
    /** The preset the chain was last loaded from or saved to; empty for none. */
    juce::String getChainPresetName() const { return chainPresets.getName(); }
    /** Whether the chain has changed since (as the state kept for the host shows it). */
    bool isChainPresetModified() const { return chainPresets.isModified(); }

    //============================================================================== side files
    /** Re-reads SlotNames.xml when it changed; true when the names changed. */
    bool loadSlotNames() { return slotNames.load(); }
    void applySlotNames() { slotNames.apply(); }
    int getChannelSlot() const noexcept { return router.getChannelSlot(); }
    static juce::File getRampBindingsFile() { return RampBindings::getFile(); }
    static void appendEditorTrace (const juce::String& line) { DiagnosticLog::appendEditorTrace (line); }

    //============================================================================== scanning
    juce::KnownPluginList& getKnownPluginList() { return scans.getKnownPluginList(); }
    /** Scan folders, blacklist, plug-in cache and scan manifest. */
    ScanSettings& getScanSettings() { return scans.getScanSettings(); }
    /** Starts a background scan of the search path unless one is running. */
    void startPluginScan() { scans.startScan(); }
    /** Ends a running scan early, keeping what it found (the manifest is not updated). */
    void stopPluginScan() { scans.stopScan(); }
    /** Asks to skip (and blacklist) the file being examined; the previous request flag. */
    bool requestSkipCurrentPlugin() { return scans.requestSkipCurrent(); }
    juce::String getScanStatusText() const { return scans.getStatusText(); }
    juce::String getCurrentScanFile() const { return scans.getCurrentFile(); }
    /** Registers one file chosen by the user, examined in the worker; true when it holds plug-ins. */
    bool addPluginFile (const juce::File& file) { return scans.addPluginFile (file); }
    /** Message thread: merges a completed scan's list into the known list. */
    void onScanFinished (const juce::KnownPluginList& scanned) { scans.mergeScan (scanned); }
    bool isScanning() const noexcept { return scans.isScanning(); }
    float getScanProgress() const noexcept { return scans.getProgress(); }
    int getScanFinishedCount() const noexcept { return scans.getFinishedCount(); }
    juce::int64 getScanStartMs() const noexcept { return scans.getStartMs(); }
    juce::int64 getLastScanActivityMs() const noexcept { return scans.getLastActivityMs(); }
    /** The scanner worker program; the one beside this plug-in's binary unless set. */
    void setScannerWorkerFile (const juce::File& file) { scans.setWorkerFile (file); }
    juce::AudioPluginFormatManager& getFormatManager() { return formatManager; }
    /** The ramp and macro parameters the host sees. */
    HostParameters& getHostParameters() { return hostControls.getHostParameters(); }
    int getSlotRampNumber (int index) const { return chain.getRampNumber (index); }
    int findSlotByRampNumber (int number) const { return chain.findSlotByRampNumber (number); }
    bool setSlotRampNumber (int index, int number);

    //============================================================================== macros and notes (message thread)
    /** The next parameter the user touches in the slot's plug-in becomes a target of the macro
        (1..16) over its full range; false for a slot without a plug-in. */
    bool learnMacro (int index, int macro) { return hostControls.learnMacro (index, macro); }
    void cancelMacroLearn() { hostControls.cancelMacroLearn(); }
    /** The macro the slot is learning for, or 0. */
    int getLearningMacro (int index) const { return hostControls.getLearningMacro (index); }
    MacroMappings& getMacroMappings() { return hostControls.getMacroMappings(); }
    /** The eight scenes: stored, recalled, renamed, their times, hotkeys and notes. */
    SceneControl& getScenes() { return hostControls.getScenes(); }
    /** The panel's edits of a target (kept in the state). */
    bool setMacroTargetRange (int slotUid, int macro, const juce::String& parameterId, double minValue, double maxValue);
    void removeMacroTarget (int slotUid, int macro, const juce::String& parameterId);
    /** The next note-on in the host's MIDI becomes the slot's ramp trigger. */
    void learnNote (int index) { hostControls.learnNote (index); }
    void cancelNoteLearn() { hostControls.cancelNoteLearn(); }
    bool isLearningNote (int index) const { return hostControls.isLearningNote (index); }
    NoteTrigger getNoteTrigger (int index) const { return chain.getNoteTrigger (index); }
    void clearNoteTrigger (int index);
    void setNoteMomentary (int index, bool momentary);

    //============================================================================== undo (message thread)
    /** Undoes or redoes the user's last edit of the chain; false when there is none. */
    bool undoEdit() { return history.undo(); }
    bool redoEdit() { return history.redo(); }
    /** Also for edits made elsewhere (EditHistory::record); a host's restore clears it. */
    EditHistory& getEditHistory() { return history; }
    /** The instance's whole state as session-state bytes, for recordChainChange. */
    juce::MemoryBlock saveChainState() { return edits.saveChainState(); }
    /** An edit that replaced the whole chain (a preset load, say): undo and redo put back the
        state before or after it, as a host's restore would, without clearing the history. */
    void recordChainChange (const juce::String& name, const juce::MemoryBlock& before, const juce::MemoryBlock& after)
    {
        edits.chainChange (name, before, after);
    }

private:
    const Session session; // before the collaborators that read it
    /** Read by posted callbacks that refer to this processor; false from the destructor on;
        before the collaborators whose posted callbacks hold it. */
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::AudioPluginFormatManager formatManager;
    std::atomic<bool> monoProcessing { false };
    LoadReport report;
    ChainModel chain { getCallbackLock() };
    ScanService scans { formatManager };
    PluginLoader loader { formatManager };
    IdentityResolver resolver { scans, report };
    RampRouter router { chain };
    AudioRenderer renderer { chain, router };
    SlotAssembler assembler;
    SlotHotkeys hotkeys;
    SlotNameSync slotNames { chain };
    SlotSandboxStatus sandboxStatus { chain };
    SessionPersistence persistence { chain, assembler, resolver, hotkeys, report };
    HostStateExchange hostState;
    HostControls hostControls;
    InstanceState instanceState;
    HostLatency hostLatency { *this };
    EditHistory history { chain };
    UserEdits edits;
    ChainPresets chainPresets { instanceState, edits, hostState, report, scans.getKnownPluginList() };
    int timerTicks = 0;
    /** The chain generation whose plug-ins were last told the offline mode. */
    std::atomic<int> nonRealtimeGeneration { -1 };
    juce::File sandboxProgram;

    /** Audio thread: one host block, bypassed by the host or not. */
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed);
    PluginLoader::Settings loadSettings() const;
    void traceFirstBlock();
    /** Releases the slots a restore replaced once no block reaches them (everything: now). */
    void disposeRetiredSlots (bool everything);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintaroAudioProcessor)
};
