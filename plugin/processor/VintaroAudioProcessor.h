#pragma once

#include "ChainSlot.h"
#include "SessionState.h"
#include "plugin/import/StudioOneChainImport.h"
#include "plugin/discovery/ScanSettings.h"
#include "plugin/discovery/ScannerThread.h"
#include "plugin/discovery/VintaroCustomScanner.h"
#include "plugin/triggers/GlobalHotkeyManager.h"
#include "plugin/triggers/RampChannel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

/** The plug-in instance the host creates: owns the chain of hosted plug-ins and runs the
    host's audio through it. Chain operations run on the message thread (or the host's
    restoring thread); processBlock runs on the audio thread under the chain lock. */
class VintaroAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorListener,
                              public juce::AsyncUpdater,
                              public juce::Timer
{
public:
    static constexpr const char* pluginName = "Vintaro 1.2";
    static constexpr double maxFadeMs = 6000.0;
    static constexpr juce::int64 maxSideFileBytes = 1024 * 1024;

    VintaroAudioProcessor();
    ~VintaroAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return pluginName; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts and validators expect the one program to have a name.
    const juce::String getProgramName (int) override { return pluginName; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    //==============================================================================
    static juce::File getAppDataFolder();
    /** True inside the scanner worker or the framework's build-time helper. */
    static bool isScannerHost();
    static bool isScannerHostName (const juce::String& hostFileName);

    //============================================================================== chain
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
    /** Appends the VST3 inserts of an imported chain that the known list has, each with its
        ".vstpreset" state; reports what loaded, what did not, and what was skipped. */
    ImportResult addPluginsWithStates (const StudioOneChainImport::Chain& chain);

    void removeSlot (int index);
    void moveSlot (int from, int to);
    void setSlotEnabled (int index, bool enabled);
    void setSlotDisplayName (int index, const juce::String& name);

    int getNumSlots() const;
    juce::AudioPluginInstance* getSlotInstance (int index) const;
    juce::String getSlotDisplayName (int index) const;
    bool isSlotEnabled (int index) const;
    bool isSlotMissing (int index) const;
    int getSlotUid (int index) const;
    int findSlotByUid (int uid) const;
    juce::String getSlotKey (int index) const;
    int findSlotByKey (const juce::String& key) const;
    void updateLatency();

    std::unique_ptr<juce::AudioPluginInstance> createPluginInstanceChecked (const juce::PluginDescription& description,
                                                                            juce::String& errorText);

    juce::String getLastLoadError() const { return lastLoadError; }
    juce::String getPendingNotice() const { return pendingNotice; }
    void clearPendingNotice() { pendingNotice.clear(); }
    int getChainGeneration() const { return chainGeneration; }
    int getInstUid() const { return instUid; }

    bool isMonoProcessing() const { return monoProcessing.load(); }
    void setMonoProcessing (bool shouldFold) { monoProcessing = shouldFold; }

    //============================================================================== ramps
    bool isSlotFadeEnabled (int index) const;
    void setSlotFadeEnabled (int index, bool on);
    double getSlotFadeInMs (int index) const;
    double getSlotFadeOutMs (int index) const;
    void setSlotFadeInMs (int index, double ms);
    void setSlotFadeOutMs (int index, double ms);
    float getSlotCurrentMix (int index) const;
    /** Engages or disengages the armed slot named by a ramp key: here, or through the ramp
        channel in whichever instance publishes it. */
    void setRampEngagedByKey (const juce::String& key, bool engage);
    /** Engages or disengages a slot and its bound partner. */
    void triggerRamp (int index, bool engage);
    juce::String getRampPartner (const juce::String& key) const;

    HotkeyCombo getSlotStartHotkey (int index) const;
    HotkeyCombo getSlotStopHotkey (int index) const;
    /** Registers the combination system-wide (an empty one just clears); false, with the slot
        unchanged, when the system refuses it. May wait up to 3 s per step for the hotkey thread. */
    bool setSlotStartHotkey (int index, const HotkeyCombo& combo);
    bool setSlotStopHotkey (int index, const HotkeyCombo& combo);
    void clearSlotStartHotkey (int index);
    void clearSlotStopHotkey (int index);
    void setRampBinding (const juce::String& key, const juce::String& partner);

    //============================================================================== restore
    /** Finds a saved plug-in (file, unique id, name) in the known list, scanning the file
        alone when the list does not know it, and appends it. */
    bool addPluginByIdentity (const juce::String& path, int wantedUid, const juce::String& wantedName);
    /** Loads the plug-ins of placeholder slots that have become available; how many. */
    int reviveMissingSlots();
    juce::StringArray getMissingReport() const { return missingReport; }
    int getNumKeptSlots() const { return (int) keptSlots.size(); }

    //============================================================================== side files
    /** Re-reads SlotNames.xml when it changed; true when the names changed. */
    bool loadSlotNames();
    void applySlotNames();

    int getChannelSlot() const noexcept { return channelSlot; }
    juce::KnownPluginList& getKnownPluginList() { return knownPluginList; }
    /** Scan folders, blacklist, plug-in cache and scan manifest. */
    ScanSettings& getScanSettings() { return scanSettings; }

    //============================================================================== scanning
    /** Starts a background scan of the search path unless one is running. */
    void startPluginScan();
    /** Asks to skip (and blacklist) the file being examined; the previous request flag. */
    bool requestSkipCurrentPlugin();
    juce::String getScanStatusText() const;
    juce::String getCurrentScanFile() const;
    /** Registers one file chosen by the user, examined in the worker; true when it holds plug-ins. */
    bool addPluginFile (const juce::File& file);
    /** Message thread: merges a completed scan's list into the known list. */
    void onScanFinished (const juce::KnownPluginList& scanned);

    bool isScanning() const noexcept { return scanning.load(); }
    float getScanProgress() const noexcept { return scanProgress.load(); }
    int getScanFinishedCount() const noexcept { return scanFinishedCount.load(); }
    juce::int64 getScanStartMs() const noexcept { return scanStartMs.load(); }
    juce::int64 getLastScanActivityMs() const noexcept { return lastScanActivityMs.load(); }

    /** The scanner worker program; the one beside this plug-in's binary unless set. */
    void setScannerWorkerFile (const juce::File& file);
    juce::AudioPluginFormatManager& getFormatManager() { return formatManager; }

private:
    juce::AudioPluginFormatManager formatManager;
    std::vector<ChainSlot> slots;
    int chainGeneration = 0;
    juce::String lastLoadError;
    juce::String pendingNotice;
    std::atomic<bool> restoring { false };
    juce::StringArray missingReport;
    struct KeptSlot
    {
        int anchorUid = 0;
        std::unique_ptr<juce::XmlElement> element;
    };
    std::vector<KeptSlot> keptSlots;
    /** Held by every change of the chain's structure and by saving, never by the audio
        thread: a save on a host thread never sees a chain in mid-change. */
    juce::CriticalSection structureLock;
    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;
    juce::AudioBuffer<float> dryBuffer, workBuffer;
    juce::KnownPluginList knownPluginList;
    ScanSettings scanSettings { formatManager };
    VintaroCustomScanner* ownCustomScanner = nullptr; // owned by knownPluginList
    juce::File scannerWorkerFile = ScannerSuperprocess::defaultWorkerFile();
    std::unique_ptr<ScannerThread> scanThread;
    std::atomic<bool> scanning { false };
    std::atomic<float> scanProgress { 0.0f };
    std::atomic<int> scanFinishedCount { 0 };
    std::atomic<juce::int64> scanStartMs { 0 };
    std::atomic<juce::int64> lastScanActivityMs { 0 };
    std::atomic<bool> skipCurrentRequested { false };
    juce::String scanStatusText, currentScanFile;
    juce::CriticalSection scanStatusLock;
    std::shared_ptr<GlobalHotkeyManager> hotkeyManager = GlobalHotkeyManager::getShared();
    juce::CriticalSection hotkeyLock;
    std::atomic<bool> monoProcessing { false };
    RampChannel rampChannel;
    int channelSlot = 0;
    std::atomic<bool> firstBlockLogged { false };
    juce::StringPairArray slotNames { true };
    juce::int64 slotNamesModTime = 0;
    int instUid = 0;
    int nextSlotUid = 1;
    std::atomic<bool> channelResyncPending { true };
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    int timerTicks = 0;

    bool setSlotHotkey (int index, const HotkeyCombo& combo, bool isStart);

    bool fallbackScanAndAdd (const juce::String& path, int wantedUid, const juce::String& wantedName);
    bool reportAmbiguous (const juce::String& path, int wantedUid, const juce::String& wantedName, const juce::String& logLine);
    void addToMissingReport (const juce::String& entry);
    void restoreRecord (SlotRecord& record, std::vector<std::shared_ptr<juce::XmlElement>>& pendingKept);
    void appendPlaceholder (const SlotRecord& record);
    void applyRecordToLastSlot (const SlotRecord& record);
    void removeKeptMatching (const SlotRecord& record);
    void keepPending (std::vector<std::shared_ptr<juce::XmlElement>>& pending, int anchorUid);
    SlotRecord snapshotSlot (const ChainSlot& slot);
    void saveState (juce::MemoryBlock& destination);
    void restoreState (const juce::XmlElement& root);
    void registerRestoredHotkeys();
    void clearSlotHotkey (int index, bool isStart);
    /** Unregisters both of the slot's hotkeys and forgets their ids. */
    void unregisterSlotHotkeys (ChainSlot& slot);

    /** Splits "instUid:slotUid"; false without a colon or with the colon first. */
    static bool parseRampKey (const juce::String& key, int& keyInstUid, int& keySlotUid);
    bool isValidIndex (int index) const { return index >= 0 && index < (int) slots.size(); }
    void markChainChanged();
    /** Audio thread, under the chain lock: heartbeat, apply commands, publish armed slots. */
    void exchangeWithRampChannel();
    /** Sends a command through the channel to whichever live instance publishes the ramp. */
    void requestRemoteRamp (int instanceUid, int slotUid, bool engage);
    void processSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    bool acceptsLayout (juce::AudioPluginInstance& instance, const juce::AudioChannelSet& set);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintaroAudioProcessor)
};
