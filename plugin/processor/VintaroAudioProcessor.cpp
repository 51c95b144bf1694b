#include "VintaroAudioProcessor.h"

#include "plugin/triggers/RampBindings.h"
#include "plugin/triggers/RampNumberDirectory.h"
#include "plugin/common/AppDataFolder.h"
#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/UiText.h"
#include "plugin/discovery/Vst2PluginFormat.h"
#include "plugin/editor/VintaroAudioProcessorEditor.h"
#include "plugin/floating/RecorderDisplaySettings.h"
#include "plugin/floating/RecorderController.h"

namespace
{
/** Timer ticks (500 ms each) between two revival rounds and between two refreshes of the
    kept host state while hosted plug-ins report changes: 2 s. */
constexpr int ticksPerRevival = 4;
} // namespace

VintaroAudioProcessor::VintaroAudioProcessor (Session sessionToUse)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      session (sessionToUse),
      assembler ({ chain, loader, scans, report, *this, [this] { return loadSettings(); }, [this] { updateLatency(); },
                  [this] { return sandboxProgram != juce::File() ? sandboxProgram : scans.getWorkerFile(); } }),
      hotkeys (chain, [this] (int uid, bool isStart) {
          const int index = chain.findSlotByUid (uid);
          if (index >= 0)
              triggerRamp (index, isStart);
      }, isInSession()),
      hostState ([this] (juce::MemoryBlock& destination, HostStateExchange::SaveKind kind) { return saveState (destination, kind); },
                 [this] (const juce::XmlElement& root) { restoreState (root); }),
      hostParameters (*this, chain, [this] (int index, bool engage) {
          router.triggerPartner (index, engage);
          hostState.markDirty();
      }),
      noteTriggers (chain, [this] (int index, bool engage) {
          router.triggerPartner (index, engage);
          hostState.markDirty();
      })
{
    Vst2PluginFormat::addHostingFormats (formatManager);
    chain.beforeSlotVisible = [this] (ChainSlot& slot) { renderer.reserveFor (slot); };
    renderer.onPreparedLate = [this] { updateLatency(); };
    chain.retireSlots = [this] (std::vector<ChainSlot>&& old) { renderer.retire (std::move (old)); };
    // Notes engage first, so the ramp parameters announce it in the same block.
    renderer.addBlockObserver (noteTriggers);
    renderer.addBlockObserver (hostParameters);
    renderer.addBlockObserver (macroDriver);
    parameterLearn.onLearnt = [this] (int slotUid, int macro, const juce::String& parameterId) {
        if (macroMappings.add (slotUid, macro, parameterId))
            hostState.markDirty();
    };
    noteTriggers.onLearnt = [this] { hostState.markDirty(); };
    macroMappings.onLookedUp = [this] (bool anyTargets) { macroDriver.setActive (anyTargets); };
    scans.onScanMerged = [this] {
        if (assembler.reviveMissingSlots (true) > 0)
            hostState.markDirty();
    };

    // Apart, the channel stays closed: nothing is published, no command arrives, and a request
    // for a ramp of another instance finds none.
    if (isInSession())
        router.open();
    chain.setInstUid (juce::Random::getSystemRandom().nextInt (1000000000) + SessionState::minInstUid);
    RecorderDisplaySettings::get().loadDisplaySettings();

    if (! isScannerHost())
    {
        hostState.refresh();
        if (isInSession())
            acquireRecorderController();
        startTimer (500);
    }
}

VintaroAudioProcessor::~VintaroAudioProcessor()
{
    alive->store (false);
    hotkeys.shutdown();
    stopTimer();

    for (int i = 0; i < chain.size(); ++i)
    {
        auto& slot = chain.slotAt (i);
        hotkeys.unregister (slot);
        if (slot.instance != nullptr)
            slot.instance->removeListener (this);
    }
    disposeRetiredSlots (true);

    cancelPendingUpdate();
    RampNumberDirectory::withdraw (publishedInstUid);
    router.close();
    if (! isScannerHost() && isInSession())
        releaseRecorderController();
    // The scan thread is stopped and joined by the scan service's destructor.
}

//============================================================================== framework
juce::File VintaroAudioProcessor::getAppDataFolder()
{
    return AppDataFolder::get();
}

bool VintaroAudioProcessor::isScannerHostName (const juce::String& hostFileName)
{
    const auto name = juce::File::createFileWithoutCheckingPath (hostFileName).getFileNameWithoutExtension();
    return name.equalsIgnoreCase ("VintaroScanner") || name.equalsIgnoreCase ("juce_vst3_helper");
}

bool VintaroAudioProcessor::isScannerHost()
{
    return isScannerHostName (juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName());
}

bool VintaroAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* VintaroAudioProcessor::createEditor()
{
    if (! isScannerHost() && ! getScanSettings().scanManifestMatches())
        startPluginScan();
    return new VintaroAudioProcessorEditor (*this);
}

void VintaroAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    DiagnosticLog::appendEditorTrace ("prepareToPlay");
    renderer.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    updateLatency();
}

void VintaroAudioProcessor::releaseResources()
{
    renderer.release();
}

void VintaroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, false);
}

void VintaroAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    render (buffer, midi, true);
}

void VintaroAudioProcessor::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool bypassed)
{
    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    renderer.process (buffer, midi, getPlayHead(), monoProcessing.load(), bypassed);
}

void VintaroAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // Hosts' wrappers say it before every block: only a change, or a changed chain, is passed on.
    const int generation = chain.getGeneration();
    if (isNonRealtime == juce::AudioProcessor::isNonRealtime() && generation == nonRealtimeGeneration.load())
        return;
    nonRealtimeGeneration = generation;
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    const juce::ScopedLock sl (getCallbackLock());
    for (auto& slot : chain.slotsForAudio())
        if (slot.instance != nullptr)
            slot.instance->setNonRealtime (isNonRealtime);
}

PluginLoader::Settings VintaroAudioProcessor::loadSettings() const
{
    return { renderer.getSampleRate(), renderer.getBlockSize(), monoProcessing.load(), isNonRealtime() };
}

void VintaroAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float)
{
    persistence.markPluginChanged (source);
    hostState.markPluginChanged();
    parameterLearn.touched (source, index);
}

void VintaroAudioProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* source, int index)
{
    parameterLearn.touched (source, index);
}

void VintaroAudioProcessor::audioProcessorChanged (juce::AudioProcessor* source, const juce::AudioProcessorListener::ChangeDetails& details)
{
    persistence.markPluginChanged (source);
    hostState.markPluginChanged();
    if (details.latencyChanged)
        triggerAsyncUpdate();
}

void VintaroAudioProcessor::handleAsyncUpdate()
{
    updateLatency();
}

void VintaroAudioProcessor::timerCallback()
{
    const bool slowTick = ++timerTicks >= ticksPerRevival;
    if (slowTick)
    {
        timerTicks = 0;
        if (chain.anyMissing() && assembler.reviveMissingSlots (false) > 0)
            hostState.markDirty();
    }
    hostState.refreshIfDirty (slowTick);
    disposeRetiredSlots (false);

    router.upkeep();
    hostLatency.flush();
    renderer.refreshTails();
    if (isInSession())
        publishRampNumbers();
    if (slotNames.load())
        hostState.markDirty();
    RecorderDisplaySettings::get().loadDisplaySettings();
    traceFirstBlock();
}

void VintaroAudioProcessor::publishRampNumbers()
{
    std::vector<RampNumberDirectory::Entry> numbers;
    for (int i = 0; i < chain.size(); ++i)
        if (const int number = chain.getRampNumber (i); number > 0)
            numbers.push_back ({ chain.getUid (i), number });
    if (publishedInstUid != chain.getInstUid())
        RampNumberDirectory::withdraw (publishedInstUid); // a restore gave this instance another uid
    publishedInstUid = chain.getInstUid();
    RampNumberDirectory::publish (publishedInstUid, numbers);
}

void VintaroAudioProcessor::traceFirstBlock()
{
    if (renderer.takeFirstBlockSeen())
        DiagnosticLog::appendEditorTrace ("first processBlock");
}

//============================================================================== session state
void VintaroAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    hostState.getState (destination);
}

void VintaroAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    DiagnosticLog::appendEditorTrace ("setState begin");
    auto root = SessionState::readStateBlock (data, sizeInBytes);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
    {
        // The chain stays as it is; an empty one must not replace what the project holds.
        if (chain.size() == 0)
            hostState.keepUnread (data, sizeInBytes);
        return;
    }
    hostParameters.stateArriving();
    hostState.setState (data, sizeInBytes, std::move (root));
}

std::unique_ptr<juce::XmlElement> VintaroAudioProcessor::makeState (SessionPersistence::PluginStates states)
{
    auto root = std::make_unique<juce::XmlElement> (SessionState::rootTag);
    root->setAttribute ("monoProcessing", monoProcessing.load() ? 1 : 0);
    root->setAttribute ("alignLatency", renderer.isAligningLatency() ? 1 : 0);
    SessionState::writeDisplayValues (*root, RecorderDisplaySettings::get().getValues());
    root->setAttribute ("instUid", chain.getInstUid());
    SessionState::writeMacroValues (*root, macroValues());
    persistence.saveSlots (*root, states);
    return root;
}

bool VintaroAudioProcessor::saveState (juce::MemoryBlock& destination, HostStateExchange::SaveKind kind)
{
    using Kind = HostStateExchange::SaveKind;
    using States = SessionPersistence::PluginStates;
    const auto root = makeState (kind == Kind::full ? States::fresh : kind == Kind::ownFields ? States::reuse : States::reuseUnchanged);
    copyXmlToBinary (*root, destination);

    const bool refused = destination.getSize() > SessionState::maxSavedStateBytes;
    if (refused)
    {
        destination.reset();
        if (! lastSaveRefused)
            report.pendingNotice = UiText::str (UiText::stateTooLargeToSave);
    }
    else
    {
        chainPresets.stateSaved (*root);
    }
    lastSaveRefused = refused;
    return ! refused;
}

bool VintaroAudioProcessor::saveChainPreset (const juce::File& file)
{
    return chainPresets.save (*makeState (SessionPersistence::PluginStates::fresh), file);
}

bool VintaroAudioProcessor::loadChainPreset (const juce::File& file)
{
    auto preset = ChainPresets::read (file);
    if (preset == nullptr)
        return false;
    // The host's own restore: built beside the playing chain, crossfaded in. The preset holds
    // no instance uid and no display values, so the instance keeps its own.
    juce::MemoryBlock block;
    copyXmlToBinary (*preset, block);
    hostParameters.stateArriving();
    hostState.setState (block.getData(), (int) block.getSize(), std::move (preset));
    chainPresets.loaded (file);
    hostState.refresh();
    return true;
}

void VintaroAudioProcessor::restoreState (const juce::XmlElement& root)
{
    monoProcessing = root.getBoolAttribute ("monoProcessing", false);
    // A project saved before the switch existed keeps the timing it was mixed with.
    renderer.setAlignLatency (root.getBoolAttribute ("alignLatency", false));
    const int savedInstUid = root.getIntAttribute ("instUid", 0);
    if (savedInstUid >= SessionState::minInstUid)
        chain.setInstUid (savedInstUid);

    // The floating window's look is the session's: an instance apart leaves it alone.
    auto& display = RecorderDisplaySettings::get();
    if (const auto values = SessionState::readDisplayValues (root, display.getValues()); values && isInSession())
    {
        display.setValues (*values);
        display.applyTheme (values->theme);
        display.saveDisplaySettings();
    }

    parameterLearn.cancel();
    noteTriggers.cancelLearning();
    // The restored chain replaces this one: the old slots' hotkeys go with them.
    for (int i = 0; i < chain.size(); ++i)
        hotkeys.unregister (chain.slotAt (i));
    persistence.restoreSlots (root);
    disposeRetiredSlots (false);
    updateLatency();
    macroMappings.lookUp();
    slotNames.apply();
    // The plug-ins' restored states already show where the macros left them.
    hostParameters.afterRestore (SessionState::readMacroValues (root, macroValues()), macroDriver);

    // Hotkeys are registered from a posted callback, so the restore never waits for the
    // hotkey thread.
    DiagnosticLog::appendEditorTrace ("setState: scheduling deferred restore");
    juce::MessageManager::callAsync ([this, isAlive = alive] {
        if (! isAlive->load())
            return;
        DiagnosticLog::appendEditorTrace ("setState: deferred restore begin");
        hotkeys.registerStored();
    });
}

//============================================================================== chain
void VintaroAudioProcessor::disposeRetiredSlots (bool everything)
{
    for (auto& slot : renderer.takeRetired (everything))
        assembler.disposeSlot (slot);
}

void VintaroAudioProcessor::updateLatency()
{
    renderer.refreshDelays();
    hostLatency.report (chain.totalLatencySamples());
}

std::unique_ptr<juce::AudioPluginInstance>
VintaroAudioProcessor::createPluginInstanceChecked (const juce::PluginDescription& description, juce::String& errorText)
{
    auto result = loader.create (description, loadSettings());
    errorText = result.error;
    if (result.notice.isNotEmpty())
        report.pendingNotice = result.notice;
    return std::move (result.instance);
}

bool VintaroAudioProcessor::addPluginToChain (const juce::PluginDescription& description)
{
    hostState.markDirty();
    return assembler.addPluginToChain (description);
}

void VintaroAudioProcessor::appendLoadedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                const juce::PluginDescription& description)
{
    hostState.markDirty();
    assembler.appendLoadedPlugin (std::move (instance), description);
}

VintaroAudioProcessor::ImportResult VintaroAudioProcessor::addPluginsWithStates (const StudioOneChainImport::Chain& imported)
{
    hostState.markDirty();
    return assembler.addPluginsWithStates (imported);
}

bool VintaroAudioProcessor::addPluginByIdentity (const juce::String& path, int wantedUid, const juce::String& wantedName)
{
    const auto description = resolver.resolve (path, wantedUid, wantedName, false);
    return description.has_value() && addPluginToChain (*description);
}

void VintaroAudioProcessor::removeSlot (int index)
{
    if (! chain.isValidIndex (index))
        return;

    hotkeys.unregister (chain.slotAt (index));
    endLearningFor (index);
    auto removed = chain.remove (index);
    // Released and destroyed only once the audio thread can no longer reach it.
    assembler.disposeSlot (removed);
    updateLatency();
    hostState.markDirty();
}

void VintaroAudioProcessor::moveSlot (int from, int to)
{
    if (chain.move (from, to))
        hostState.markDirty();
}

void VintaroAudioProcessor::setSlotEnabled (int index, bool enabled)
{
    chain.setEnabled (index, enabled);
    updateLatency();
    hostState.markDirty();
}

void VintaroAudioProcessor::setSlotDisplayName (int index, const juce::String& name)
{
    chain.setDisplayName (index, name);
    hostState.markDirty();
}

bool VintaroAudioProcessor::setSlotSandboxed (int index, bool sandboxed)
{
    if (! chain.isValidIndex (index))
        return false;
    auto* current = chain.getInstance (index);
    // A sandbox still starting for an earlier choice never takes the slot: this one stands.
    if (current != nullptr || chain.isSandboxed (index) != sandboxed)
        assembler.cancelLaunch (index);
    if (current == nullptr)
    {
        chain.setSandboxed (index, sandboxed);
        hostState.markDirty();
        return true;
    }
    if (sandboxed == (dynamic_cast<SandboxedPluginInstance*> (current) != nullptr))
    {
        chain.setSandboxed (index, sandboxed);
        return true;
    }

    // The new instance starts where the old one is: same plug-in, same state.
    const auto description = current->getPluginDescription();
    juce::MemoryBlock state;
    current->getStateInformation (state);
    report.pendingNotice.clear();
    std::shared_ptr<SandboxLaunch> launch;
    auto instance = assembler.createInstance (description, sandboxed, state, &launch);
    if (launch != nullptr)
    {
        // The plug-in plays on here until its sandbox is ready.
        const juce::ScopedLock sl (getCallbackLock());
        chain.slotAt (index).launch = std::move (launch);
        return true;
    }
    if (instance == nullptr)
        return false;
    instance->addListener (this);

    endLearningFor (index);
    ChainSlot old;
    old.instance = chain.replaceInstance (index, std::move (instance), sandboxed);
    assembler.disposeSlot (old);
    updateLatency();
    hostState.markDirty();
    return true;
}

bool VintaroAudioProcessor::reloadSlot (int index)
{
    auto* sandbox = getSlotSandbox (index);
    if (sandbox == nullptr)
        return false;
    const bool ok = sandbox->reload();
    DiagnosticLog::appendChainRestoreLog ("RELOAD " + sandbox->getName() + (ok ? " ok" : " failed: " + sandbox->getLastError()));
    if (! ok)
        report.lastLoadError = sandbox->getLastError();
    updateLatency();
    return ok;
}

void VintaroAudioProcessor::setMonoProcessing (bool shouldFold)
{
    monoProcessing = shouldFold;
    hostState.markDirty();
}

void VintaroAudioProcessor::setAlignLatency (bool shouldAlign)
{
    renderer.setAlignLatency (shouldAlign);
    hostState.markDirty();
}

//============================================================================== ramps
void VintaroAudioProcessor::setSlotFadeEnabled (int index, bool on)
{
    chain.setFadeEnabled (index, on);
    hostState.markDirty();
}

void VintaroAudioProcessor::setSlotFadeInMs (int index, double ms)
{
    chain.setFadeInMs (index, ms);
    hostState.markDirty();
}

void VintaroAudioProcessor::setSlotFadeOutMs (int index, double ms)
{
    chain.setFadeOutMs (index, ms);
    hostState.markDirty();
}

void VintaroAudioProcessor::setRampEngagedByKey (const juce::String& key, bool engage)
{
    router.setRampEngagedByKey (key, engage);
    hostState.markDirty();
}

void VintaroAudioProcessor::triggerRamp (int index, bool engage)
{
    router.triggerRamp (index, engage);
    hostState.markDirty();
}

juce::String VintaroAudioProcessor::getRampPartner (const juce::String& key) const
{
    return RampBindings::getPartner (key);
}

void VintaroAudioProcessor::setRampBinding (const juce::String& key, const juce::String& partner)
{
    RampBindings::setBinding (key, partner);
}

bool VintaroAudioProcessor::setSlotRampNumber (int index, int number)
{
    if (! chain.setRampNumber (index, number))
        return false;
    hostState.markDirty();
    return true;
}

bool VintaroAudioProcessor::setSlotStartHotkey (int index, const HotkeyCombo& combo)
{
    hostState.markDirty();
    return hotkeys.set (index, combo, true);
}

bool VintaroAudioProcessor::setSlotStopHotkey (int index, const HotkeyCombo& combo)
{
    hostState.markDirty();
    return hotkeys.set (index, combo, false);
}

void VintaroAudioProcessor::clearSlotStartHotkey (int index)
{
    hotkeys.clear (index, true);
    hostState.markDirty();
}

void VintaroAudioProcessor::clearSlotStopHotkey (int index)
{
    hotkeys.clear (index, false);
    hostState.markDirty();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VintaroAudioProcessor();
}

//============================================================================== macros and notes
SessionState::MacroValues VintaroAudioProcessor::macroValues() const
{
    SessionState::MacroValues values {};
    for (int n = 1; n <= HostParameters::numMacros; ++n)
        values[(size_t) n - 1] = hostParameters.getMacros()[(size_t) n - 1]->get();
    return values;
}

bool VintaroAudioProcessor::learnMacro (int index, int macro)
{
    auto* instance = chain.getInstance (index);
    if (instance == nullptr || ! MacroTarget::isMacroNumber (macro))
        return false;
    parameterLearn.start (*instance, chain.getUid (index), macro);
    return true;
}

int VintaroAudioProcessor::getLearningMacro (int index) const
{
    const bool here = chain.isValidIndex (index) && parameterLearn.getSlotUid() == chain.getUid (index)
                   && parameterLearn.getInstance() == chain.getInstance (index);
    return here ? parameterLearn.getMacro() : 0;
}

void VintaroAudioProcessor::endLearningFor (int index)
{
    if (! chain.isValidIndex (index))
        return;
    if (parameterLearn.getSlotUid() == chain.getUid (index))
        parameterLearn.cancel();
    // Else the next note-on would be swallowed for a slot that is gone.
    if (noteTriggers.getLearningUid() == chain.getUid (index))
        noteTriggers.cancelLearning();
}

bool VintaroAudioProcessor::setMacroTargetRange (int slotUid, int macro, const juce::String& parameterId, double minValue,
                                                 double maxValue)
{
    const bool set = macroMappings.setRange (slotUid, macro, parameterId, minValue, maxValue);
    if (set)
        hostState.markDirty();
    return set;
}

void VintaroAudioProcessor::removeMacroTarget (int slotUid, int macro, const juce::String& parameterId)
{
    macroMappings.remove (slotUid, macro, parameterId);
    hostState.markDirty();
}

void VintaroAudioProcessor::learnNote (int index)
{
    if (chain.isValidIndex (index))
        noteTriggers.startLearning (chain.getUid (index));
}

void VintaroAudioProcessor::clearNoteTrigger (int index)
{
    chain.setNoteTrigger (index, {});
    hostState.markDirty();
}

void VintaroAudioProcessor::setNoteMomentary (int index, bool momentary)
{
    chain.setNoteMomentary (index, momentary);
    hostState.markDirty();
}
