/*
 * Connects three sources of events to the collaborators that do the work: the host's callbacks,
 * change reports from the hosted plug-ins, and edits from the editor. Audio passes through render
 * to the renderer, while a chain edit is noted for undo, applied to the chain or assembler, and
 * followed by a dirty mark on the host state. Those marks are cheap, because the 500 ms timer
 * later rebuilds the kept state from them and also revives missing plug-ins and disposes of
 * replaced slots. Construction order matters: the collaborators hold callbacks into each other,
 * and the destructor has to silence those callbacks before the members go.
 */
#include "VintaroAudioProcessor.h"

#include "plugin/triggers/RampBindings.h"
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

// Members are built in the order the class declares them, not the order written here. Several
// callbacks refer to members built later, such as hostState's to instanceState and chainPresets,
// so no collaborator may call one back from its own constructor.
VintaroAudioProcessor::VintaroAudioProcessor (Session sessionToUse)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      session (sessionToUse),
      assembler ({ chain, loader, scans, report, *this, [this] { return loadSettings(); }, [this] { updateLatency(); },
                  [this] { return sandboxProgram != juce::File() ? sandboxProgram : scans.getWorkerFile(); } }),
      hotkeys (chain, [this] (int uid, bool isStart) {
          // A press carries the slot's uid rather than its index, because slots may move or go
          // between the key press and this call. A uid no longer in the chain gives a negative
          // index and the press is dropped.
          const int index = chain.findSlotByUid (uid);
          if (index >= 0)
              triggerRamp (index, isStart);
      }, isInSession()),
      hostState ([this] (juce::MemoryBlock& destination, HostStateExchange::SaveKind kind) { return instanceState.save (destination, kind); },
                 [this] (const juce::XmlElement& root) {
                     history.clear(); // a host's restore is no edit of the user's
                     instanceState.restore (root);
                     chainPresets.restored (root);
                 }),
      hostControls (*this, chain, router, renderer, [this] { hostState.markDirty(); }, isInSession()),
      instanceState ({ chain, persistence, renderer, hostControls, hotkeys, slotNames, report, monoProcessing, isInSession(),
                       [this] {
                           disposeRetiredSlots (false);
                           updateLatency();
                       },
                       [isAlive = alive] (std::function<void()> work) {
                           // The lambda holds its own share of the flag, so it can still read it
                           // after the processor is gone. Destruction and this callback both
                           // belong to the message thread, so the flag cannot change between the
                           // check and the work.
                           juce::MessageManager::callAsync ([isAlive, work] {
                               if (isAlive->load())
                                   work();
                           });
                       } }),
      edits ({ *this, history, chain, persistence, hotkeys, hostControls, instanceState, [this] {
                  updateLatency();
                  hostState.markDirty();
              },
               [this] { hostState.markDirty(); } })
{
    Vst2PluginFormat::addHostingFormats (formatManager);
    // Room is made before the audio thread can meet the slot, since processBlock must not
    // allocate.
    chain.beforeSlotVisible = [this] (ChainSlot& slot) { renderer.reserveFor (slot); };
    renderer.onPreparedLate = [this] { updateLatency(); };
    // Replaced slots go to the renderer instead of being destroyed here, because the old chain
    // still sounds while it fades out. They come back through takeRetired.
    chain.retireSlots = [this] (std::vector<ChainSlot>&& old) { renderer.retire (std::move (old)); };
    scans.onScanMerged = [this] {
        if (assembler.reviveMissingSlots (true) > 0)
            hostState.markDirty();
    };

    // Apart, the channel stays closed: nothing is published, no command arrives, and a request
    // for a ramp of another instance finds none.
    if (isInSession())
        router.open();
    // nextInt gives 0 to 999,999,999, so the uid lies between minInstUid and minInstUid +
    // 999,999,999. A restore later in the instance's life may set another.
    chain.setInstUid (juce::Random::getSystemRandom().nextInt (1000000000) + SessionState::minInstUid);
    RecorderDisplaySettings::get().loadDisplaySettings();

    // Inside a scanner process no timer starts, so none of the upkeep in timerCallback runs there.
    // The destructor tests the same conditions, which keeps the recorder controller's acquire and
    // release in pairs.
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
    // Cleared first, so that work already posted to the message thread returns without touching
    // members that are being taken down.
    alive->store (false);
    hotkeys.shutdown();
    stopTimer();

    // The hosted plug-ins call this object as their listener. They must be detached while both
    // sides still exist, as a late report would reach a processor half destroyed.
    for (int i = 0; i < chain.size(); ++i)
    {
        auto& slot = chain.slotAt (i);
        hotkeys.unregister (slot);
        if (slot.instance != nullptr)
            slot.instance->removeListener (this);
    }
    // Passing true also takes slots that would otherwise wait for their fade to end, as no later
    // timer tick will collect them.
    disposeRetiredSlots (true);

    // Comes after the listeners are removed, because a latency report from a plug-in in the chain
    // could otherwise trigger a new update.
    cancelPendingUpdate();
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
    // createFileWithoutCheckingPath accepts a bare file name, where File's constructor expects an
    // absolute path. Extension and case are ignored, so "vintaroscanner.EXE" matches.
    const auto name = juce::File::createFileWithoutCheckingPath (hostFileName).getFileNameWithoutExtension();
    return name.equalsIgnoreCase ("VintaroScanner") || name.equalsIgnoreCase ("juce_vst3_helper");
}

bool VintaroAudioProcessor::isScannerHost()
{
    // hostApplicationPath is the program of the running process, not this plug-in's own binary.
    return isScannerHostName (juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName());
}

bool VintaroAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono, or a disabled input beside a stereo output, is refused; both main sets must be stereo.
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* VintaroAudioProcessor::createEditor()
{
    // Opening the editor is what starts a scan when the manifest no longer matches. If a scan is
    // already running, the call starts no second one.
    if (! isScannerHost() && ! getScanSettings().scanManifestMatches())
        startPluginScan();
    return new VintaroAudioProcessorEditor (*this);
}

void VintaroAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    DiagnosticLog::appendEditorTrace ("prepareToPlay");
    renderer.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    // Read again after preparing, as a plug-in's latency can depend on the sample rate and block
    // size.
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
    // No output channel lacks an input to clear: the only layouts taken have the input's
    // channels on the output (isBusesLayoutSupported).
    jassert (getTotalNumInputChannels() == getTotalNumOutputChannels());
    // The mono switch is read once here, so a whole block uses one value and a change takes effect
    // at the next block. The play head is fetched for each block because it is only meaningful
    // during the callback.
    renderer.process (buffer, midi, getPlayHead(), monoProcessing.load(), bypassed);
}

void VintaroAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    // Hosts' wrappers say it before every block: only a change, or a changed chain, is passed on.
    const int generation = chain.getGeneration();
    // For example, with the mode unchanged, generation 7 against a stored 7 returns here, but
    // after an edit makes it 8 the mode is sent again so that a new slot hears it.
    if (isNonRealtime == juce::AudioProcessor::isNonRealtime() && generation == nonRealtimeGeneration.load())
        return;
    // Stores the generation read before the loop, not a fresh one. If the chain changes in
    // between, the next call sees a difference and passes the mode on again.
    nonRealtimeGeneration = generation;
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    // This is the lock the chain was constructed with, so no slot can be added or removed during
    // the loop.
    const juce::ScopedLock sl (getCallbackLock());
    for (auto& slot : chain.slotsForAudio())
        if (slot.instance != nullptr)
            slot.instance->setNonRealtime (isNonRealtime);
}

PluginLoader::Settings VintaroAudioProcessor::loadSettings() const
{
    // Read anew for each creation, so a plug-in added after a change of rate, block size or
    // offline mode starts with the current values.
    return { renderer.getSampleRate(), renderer.getBlockSize(), monoProcessing.load(), isNonRealtime() };
}

void VintaroAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float)
{
    // Plug-ins may report from whichever thread changes the parameter, so the state is only marked
    // here and captured later by the timer.
    persistence.markPluginChanged (source);
    hostState.markPluginChanged();
    hostControls.pluginParameterTouched (source, index);
}

void VintaroAudioProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* source, int index)
{
    // Touching a control without moving it is enough for macro learning. Nothing is marked as
    // changed, because no value has changed yet.
    hostControls.pluginParameterTouched (source, index);
}

void VintaroAudioProcessor::audioProcessorChanged (juce::AudioProcessor* source, const juce::AudioProcessorListener::ChangeDetails& details)
{
    persistence.markPluginChanged (source);
    hostState.markPluginChanged();
    // The report can come from any thread, so the latency update is moved to the message thread.
    // Several triggers before delivery become one call to handleAsyncUpdate.
    if (details.latencyChanged)
        triggerAsyncUpdate();
}

void VintaroAudioProcessor::handleAsyncUpdate()
{
    updateLatency();
}

void VintaroAudioProcessor::timerCallback()
{
    // The count runs 1, 2, 3, 4 and is reset at 4, so every fourth tick is a slow one.
    const bool slowTick = ++timerTicks >= ticksPerRevival;
    if (slowTick)
    {
        timerTicks = 0;
        if (chain.anyMissing() && assembler.reviveMissingSlots (false) > 0)
            hostState.markDirty();
    }
    // Placed after the revival, so slots revived in this tick can enter the state at once. The
    // slow flag limits captures caused by plug-in reports, which may arrive constantly under
    // automation.
    hostState.refreshIfDirty (slowTick);
    disposeRetiredSlots (false);

    router.upkeep();
    hostLatency.flush();
    renderer.refreshTails();
    hostControls.upkeep (isInSession());
    // Marked after this tick's refresh, so changed names reach the kept state at the next tick.
    if (slotNames.load())
        hostState.markDirty();
    RecorderDisplaySettings::get().loadDisplaySettings();
    traceFirstBlock();
}

void VintaroAudioProcessor::traceFirstBlock()
{
    // The audio thread only leaves a flag, since it must not log; the line is written here from
    // the timer.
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
    // Parsed on the caller's thread, before the exchange takes the restore to the message thread.
    auto root = SessionState::readStateBlock (data, sizeInBytes);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
    {
        // The chain stays as it is; an empty one must not replace what the project holds.
        if (chain.size() == 0)
            hostState.keepUnread (data, sizeInBytes);
        return;
    }
    hostControls.stateArriving();
    hostState.setState (data, sizeInBytes, std::move (root));
}

//============================================================================== chain
void VintaroAudioProcessor::disposeRetiredSlots (bool everything)
{
    // With false the renderer hands out only slots that no block reaches any more, and later ticks
    // collect the rest.
    for (auto& slot : renderer.takeRetired (everything))
        assembler.disposeSlot (slot);
}

void VintaroAudioProcessor::updateLatency()
{
    // The delays are brought up to date before the total goes to the host, so the dry paths match
    // the latency being reported.
    renderer.refreshDelays();
    hostLatency.report (chain.totalLatencySamples());
}

std::unique_ptr<juce::AudioPluginInstance>
VintaroAudioProcessor::createPluginInstanceChecked (const juce::PluginDescription& description, juce::String& errorText)
{
    auto result = loader.create (description, loadSettings());
    errorText = result.error;
    // An empty notice does not overwrite an earlier one the user may not have seen. errorText, by
    // contrast, is replaced each time, so success clears it.
    if (result.notice.isNotEmpty())
        report.pendingNotice = result.notice;
    return std::move (result.instance);
}

bool VintaroAudioProcessor::addPluginToChain (const juce::PluginDescription& description)
{
    hostState.markDirty();
    // The size before the append is the index of the first new slot. With three slots in the
    // chain, first is 3 and whatever stands from index 3 on was added; if nothing does, the append
    // failed.
    const int first = chain.size();
    const bool added = assembler.addPluginToChain (description);
    edits.added (first);
    return added;
}

void VintaroAudioProcessor::appendLoadedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                const juce::PluginDescription& description)
{
    hostState.markDirty();
    const int first = chain.size();
    assembler.appendLoadedPlugin (std::move (instance), description);
    edits.added (first);
}

VintaroAudioProcessor::ImportResult VintaroAudioProcessor::addPluginsWithStates (const StudioOneChainImport::Chain& imported)
{
    hostState.markDirty();
    const int first = chain.size();
    auto result = assembler.addPluginsWithStates (imported);
    // One call covers the whole import: four plug-ins appended to three slots are recorded
    // together as slots 3 to 6.
    edits.added (first);
    return result;
}

bool VintaroAudioProcessor::addPluginByIdentity (const juce::String& path, int wantedUid, const juce::String& wantedName)
{
    const auto description = resolver.resolve (path, wantedUid, wantedName, false);
    // An identity that cannot be resolved ends here, with no slot appended and no edit recorded.
    return description.has_value() && addPluginToChain (*description);
}

void VintaroAudioProcessor::removeSlot (int index)
{
    if (! chain.isValidIndex (index))
        return;

    // The edit is recorded first, while the slot still has its settings and hotkeys for undo to
    // keep. The two calls after it also need the slot at its index, so they precede the removal.
    edits.removing (index);
    hotkeys.unregister (chain.slotAt (index));
    hostControls.endLearningFor (index);
    auto removed = chain.remove (index);
    // Released and destroyed only once the audio thread can no longer reach it.
    assembler.disposeSlot (removed);
    updateLatency();
    hostState.markDirty();
}

void VintaroAudioProcessor::moveSlot (int from, int to)
{
    // The edit object is taken before the change and lives until the function returns, so it spans
    // the change. It needs its name: an unnamed temporary would be destroyed at once, before the
    // slot moves. The setters below use the same pattern.
    const auto edit = edits.move (from);
    if (chain.move (from, to))
        hostState.markDirty();
}

void VintaroAudioProcessor::setSlotEnabled (int index, bool enabled)
{
    const auto edit = edits.enabled (index);
    chain.setEnabled (index, enabled);
    updateLatency();
    hostState.markDirty();
}

void VintaroAudioProcessor::setSlotDisplayName (int index, const juce::String& name)
{
    const auto edit = edits.rename (index);
    chain.setDisplayName (index, name);
    hostState.markDirty();
}

bool VintaroAudioProcessor::setSlotSandboxed (int index, bool sandboxed)
{
    const auto edit = edits.sandbox (index);
    // Ending the macro learning is passed as a callback, so the assembler decides when it happens
    // instead of it being done up front for a switch that may fail.
    const bool switched = assembler.switchSandbox (index, sandboxed, [this, index] { hostControls.endLearningFor (index); });
    if (switched)
        hostState.markDirty();
    return switched;
}

bool VintaroAudioProcessor::reloadSlot (int index)
{
    // A slot that does not run in a sandbox returns false without setting a new load error.
    auto* sandbox = getSlotSandbox (index);
    if (sandbox == nullptr)
        return false;
    const bool ok = sandbox->reload();
    DiagnosticLog::appendChainRestoreLog ("RELOAD " + sandbox->getName() + (ok ? " ok" : " failed: " + sandbox->getLastError()));
    if (! ok)
        report.lastLoadError = sandbox->getLastError();
    // Also done after a failed reload, as the slot's latency may differ from what was last
    // reported.
    updateLatency();
    return ok;
}

void VintaroAudioProcessor::setMonoProcessing (bool shouldFold)
{
    // Not recorded for undo, and neither is setAlignLatency; both only mark the state for saving.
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
    const auto edit = edits.arm (index);
    chain.setFadeEnabled (index, on);
    hostState.markDirty();
}

void VintaroAudioProcessor::setSlotFadeInMs (int index, double ms)
{
    const auto edit = edits.fadeIn (index);
    chain.setFadeInMs (index, ms);
    hostState.markDirty();
}

void VintaroAudioProcessor::setSlotFadeOutMs (int index, double ms)
{
    const auto edit = edits.fadeOut (index);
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
    // Hotkey presses arrive here as well, through the callback given to hotkeys in the
    // constructor. Engaging a ramp counts as playing, so no undo step is made.
    router.triggerRamp (index, engage);
    hostState.markDirty();
}

juce::String VintaroAudioProcessor::getRampPartner (const juce::String& key) const
{
    return RampBindings::getPartner (key);
}

void VintaroAudioProcessor::setRampBinding (const juce::String& key, const juce::String& partner)
{
    // Read before the binding is written, since the old partner is lost afterwards. The new one is
    // read back instead of using the argument, so undo records what was really stored.
    const auto before = getRampPartner (key);
    RampBindings::setBinding (key, partner);
    edits.partnerChanged (key, before, getRampPartner (key));
}

bool VintaroAudioProcessor::setSlotRampNumber (int index, int number)
{
    const auto edit = edits.rampNumber (index);
    if (! chain.setRampNumber (index, number))
        return false;
    hostState.markDirty();
    return true;
}

bool VintaroAudioProcessor::setSlotStartHotkey (int index, const HotkeyCombo& combo)
{
    const auto edit = edits.hotkey (index, true);
    // Marked even if the system then refuses the combination, which costs no more than one
    // needless refresh.
    hostState.markDirty();
    return hotkeys.set (index, combo, true);
}

bool VintaroAudioProcessor::setSlotStopHotkey (int index, const HotkeyCombo& combo)
{
    const auto edit = edits.hotkey (index, false);
    hostState.markDirty();
    return hotkeys.set (index, combo, false);
}

void VintaroAudioProcessor::clearSlotStartHotkey (int index)
{
    const auto edit = edits.hotkey (index, true);
    hotkeys.clear (index, true);
    hostState.markDirty();
}

void VintaroAudioProcessor::clearSlotStopHotkey (int index)
{
    const auto edit = edits.hotkey (index, false);
    hotkeys.clear (index, false);
    hostState.markDirty();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework's wrapper calls this and owns the result. The default argument makes a host's
    // instance join the session.
    return new VintaroAudioProcessor();
}

//============================================================================== macros and notes
bool VintaroAudioProcessor::setMacroTargetRange (int slotUid, int macro, const juce::String& parameterId, double minValue,
                                                 double maxValue)
{
    // Macro targets are addressed by the slot's uid, not its index, so they stay with the slot
    // when it moves.
    const auto edit = edits.macroTargets (slotUid);
    const bool set = hostControls.getMacroMappings().setRange (slotUid, macro, parameterId, minValue, maxValue);
    if (set)
        hostState.markDirty();
    return set;
}

void VintaroAudioProcessor::removeMacroTarget (int slotUid, int macro, const juce::String& parameterId)
{
    const auto edit = edits.macroTargets (slotUid);
    hostControls.getMacroMappings().remove (slotUid, macro, parameterId);
    hostState.markDirty();
}

void VintaroAudioProcessor::clearNoteTrigger (int index)
{
    // An empty trigger stands for none. The change goes through edits as a whole, so no separate
    // edit object or dirty mark is needed here.
    edits.setNoteTrigger (index, {});
}

void VintaroAudioProcessor::setNoteMomentary (int index, bool momentary)
{
    const auto edit = edits.noteTrigger (index);
    chain.setNoteMomentary (index, momentary);
    hostState.markDirty();
}
