#include "VintaroAudioProcessor.h"

#include "plugin/common/AppDataFolder.h"
#include "plugin/common/DiagnosticLog.h"
#include "RampBindings.h"
#include "plugin/common/StrictXml.h"
#include "SlotMixer.h"
#include "plugin/discovery/VintaroCustomScanner.h"
#include "plugin/discovery/Vst2PluginFormat.h"
#include "plugin/editor/VintaroAudioProcessorEditor.h"

namespace
{
const char* const layoutRefusedText = u8"该插件要求的声道布局与本宿主不兼容（可能强制需要额外的侧链输入总线）。";
const char* const monoNoticeText =
    u8"这是一个单声道插件，已按单声道加载。\n\n当前为立体声模式：宿主会把左右声道平均后交给它处理，再把它的单声道输出送回左右两个声道。"
    u8"若想让它直接处理单一声道信号，可在工具栏把声道切换为“单”。";

/** The instance's own bus counts with bus 0 on each side set to channelSet, every other bus off. */
juce::AudioProcessor::BusesLayout candidateLayout (const juce::AudioProcessor::BusesLayout& current,
                                                   const juce::AudioChannelSet& channelSet)
{
    auto layout = current;
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int i = 0; i < buses->size(); ++i)
            buses->getReference (i) = i == 0 ? channelSet : juce::AudioChannelSet::disabled();
    return layout;
}

int mainBusChannels (const juce::AudioProcessor::BusesLayout& layout, bool isInput)
{
    const auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
    return buses.isEmpty() ? 0 : buses.getReference (0).size();
}
} // namespace

VintaroAudioProcessor::VintaroAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    Vst2PluginFormat::addHostingFormats (formatManager);

    // Single files registered into this list are examined in the scanner worker too.
    auto ownScanner = std::make_unique<VintaroCustomScanner> ([] { return false; }, nullptr, nullptr, nullptr, nullptr);
    ownCustomScanner = ownScanner.get();
    knownPluginList.setCustomScanner (std::move (ownScanner));
    getAppDataFolder();
    ScanSettings::loadPluginCache (knownPluginList);
    scanSettings.loadScanPaths();
    scanSettings.loadBlacklist();

    if (rampChannel.open())
        channelSlot = rampChannel.acquireSlot();

    instUid = juce::Random::getSystemRandom().nextInt (1000000000) + 1000000;

    if (! isScannerHost())
        startTimer (500);
}

VintaroAudioProcessor::~VintaroAudioProcessor()
{
    alive->store (false);
    stopTimer();

    for (auto& slot : slots)
    {
        unregisterSlotHotkeys (slot);
        if (slot.instance != nullptr)
            slot.instance->removeListener (this);
    }

    cancelPendingUpdate();

    rampChannel.releaseSlot();
    channelSlot = 0;
    rampChannel.close();

    // The scan may be waiting for a plug-in for a while: it is stopped on a thread of its own.
    if (scanThread != nullptr)
    {
        scanThread->signalThreadShouldExit();
        std::shared_ptr<ScannerThread> stopping (std::move (scanThread));
        juce::Thread::launch ([stopping] { stopping->stopThread (10000); });
    }
}

//==============================================================================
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
    if (! isScannerHost() && ! scanSettings.scanManifestMatches())
        startPluginScan();
    return new VintaroAudioProcessorEditor (*this);
}

//============================================================================== session state
SlotRecord VintaroAudioProcessor::snapshotSlot (const ChainSlot& slot)
{
    SlotRecord r;
    {
        const juce::ScopedLock sl (getCallbackLock());
        r.pluginPath = slot.pluginPath;
        r.pluginUid = slot.pluginUid;
        r.pluginName = slot.pluginName;
        r.slotUid = slot.slotUid;
        r.displayName = slot.displayName;
        r.extRampName = slot.extRampName;
        r.enabled = slot.enabled;
        r.fadeEnabled = slot.fadeEnabled;
        r.rampEngaged = slot.rampEngaged;
        r.fadeInMs = slot.fadeInMs;
        r.fadeOutMs = slot.fadeOutMs;
    }
    {
        const juce::ScopedLock hl (hotkeyLock);
        r.startHotkey = slot.startHotkey;
        r.stopHotkey = slot.stopHotkey;
    }
    if (slot.instance != nullptr)
    {
        // Plug-ins give their state while they process, as in any host; the structure lock
        // held by the caller keeps the instance alive.
        juce::MemoryBlock state;
        slot.instance->getStateInformation (state);
        r.pluginState = state.toBase64Encoding();
        r.hasPluginState = true;
    }
    else if (slot.missing && slot.savedPluginState.isNotEmpty())
    {
        r.pluginState = slot.savedPluginState;
        r.hasPluginState = true;
    }
    return r;
}

namespace
{
/** Runs a job on the message thread and waits for it. Hosted plug-ins are created, asked for
    their state and destroyed there in the framework, and the editor changes the chain there:
    a save or restore asked for on a host thread is done there too, between two changes. */
void runOnMessageThread (const std::function<void()>& job)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
    {
        job();
        return;
    }
    mm->callFunctionOnMessageThread ([] (void* j) -> void* { (*static_cast<const std::function<void()>*> (j))(); return nullptr; },
                                     const_cast<std::function<void()>*> (&job));
}
} // namespace

void VintaroAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    runOnMessageThread ([&] { saveState (destination); });
}

void VintaroAudioProcessor::saveState (juce::MemoryBlock& destination)
{
    juce::XmlElement root (SessionState::rootTag);
    root.setAttribute ("monoProcessing", monoProcessing.load() ? 1 : 0);
    SessionState::saveDisplaySettings (root);
    root.setAttribute ("instUid", instUid);

    {
        const juce::ScopedLock structure (structureLock);
        std::vector<bool> emitted (keptSlots.size(), false);
        for (const auto& slot : slots)
        {
            for (size_t k = 0; k < keptSlots.size(); ++k)
            {
                if (! emitted[k] && keptSlots[k].anchorUid == slot.slotUid)
                {
                    root.addChildElement (new juce::XmlElement (*keptSlots[k].element));
                    emitted[k] = true;
                }
            }
            root.addChildElement (SessionState::writeSlot (snapshotSlot (slot)).release());
        }
        for (size_t k = 0; k < keptSlots.size(); ++k)
            if (! emitted[k])
                root.addChildElement (new juce::XmlElement (*keptSlots[k].element));
    }

    copyXmlToBinary (root, destination);
}

void VintaroAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    DiagnosticLog::appendEditorTrace ("setState begin");
    const auto root = SessionState::readStateBlock (data, sizeInBytes);
    if (root == nullptr || ! SessionState::isStateRoot (*root))
        return;

    runOnMessageThread ([&] { restoreState (*root); });
}

void VintaroAudioProcessor::restoreState (const juce::XmlElement& stateRoot)
{
    const auto* root = &stateRoot;

    monoProcessing = root->getBoolAttribute ("monoProcessing", false);
    const int savedInstUid = root->getIntAttribute ("instUid", 0);
    if (savedInstUid >= SessionState::minInstUid)
        instUid = savedInstUid;

    SessionState::restoreDisplaySettings (*root);
    auto records = SessionState::readRecords (*root);

    const juce::ScopedLock structure (structureLock);
    restoring = true;
    missingReport.clear();
    std::vector<std::shared_ptr<juce::XmlElement>> pendingKept;
    DiagnosticLog::appendChainRestoreLog ("BEGIN " + juce::String ((int) records.size()) + juce::String (juce::CharPointer_UTF8 (u8" 个槽位，缓存 "))
                                          + juce::String (knownPluginList.getNumTypes()) + juce::String (juce::CharPointer_UTF8 (u8" 条")));

    for (auto& record : records)
        restoreRecord (record, pendingKept);

    restoring = false;
    keepPending (pendingKept, 0);
    channelResyncPending = true;
    applySlotNames();

    auto end = juce::String (juce::CharPointer_UTF8 (u8"END  链上 ")) + juce::String ((int) slots.size())
             + juce::String (juce::CharPointer_UTF8 (u8" 个，未恢复 ")) + juce::String (missingReport.size())
             + juce::String (juce::CharPointer_UTF8 (u8" 个，原样保管 ")) + juce::String ((int) keptSlots.size())
             + juce::String (juce::CharPointer_UTF8 (u8" 个"));
    if (! missingReport.isEmpty())
        end << " [" << missingReport.joinIntoString (", ") << "]";
    DiagnosticLog::appendChainRestoreLog (end);

    // Hotkeys are registered on the message thread, so the restore never waits for the
    // hotkey thread.
    DiagnosticLog::appendEditorTrace ("setState: scheduling deferred restore");
    juce::MessageManager::callAsync ([this, isAlive = alive] {
        if (isAlive->load())
            registerRestoredHotkeys();
    });
}

void VintaroAudioProcessor::restoreRecord (SlotRecord& record, std::vector<std::shared_ptr<juce::XmlElement>>& pendingKept)
{
    if (record.pluginPath.isEmpty())
    {
        pendingKept.push_back (record.element);
        return;
    }

    const juce::File file (juce::File::isAbsolutePath (record.pluginPath) ? record.pluginPath : juce::String());
    if (! file.exists())
    {
        addToMissingReport (record.pluginName.isNotEmpty() ? record.pluginName
                                                           : juce::File::createFileWithoutCheckingPath (record.pluginPath).getFileName());
        DiagnosticLog::appendChainRestoreLog ("GONE " + record.pluginPath
                                              + juce::String (juce::CharPointer_UTF8 (u8" 文件不存在，留红色占位行等它装回来")));
        appendPlaceholder (record);
        return;
    }

    if (! addPluginByIdentity (record.pluginPath, record.pluginUid, record.pluginName))
    {
        appendPlaceholder (record);
        return;
    }

    applyRecordToLastSlot (record);
    removeKeptMatching (record);
    keepPending (pendingKept, slots.back().slotUid);
}

void VintaroAudioProcessor::applyRecordToLastSlot (const SlotRecord& record)
{
    auto& slot = slots.back();
    {
        const juce::ScopedLock sl (getCallbackLock());
        slot.enabled = record.enabled;
    }
    updateLatency();

    const juce::ScopedLock sl (getCallbackLock());
    if (record.slotUid > 0)
    {
        slot.slotUid = record.slotUid;
        nextSlotUid = juce::jmax (nextSlotUid, record.slotUid + 1);
    }
    if (record.displayName.isNotEmpty())
        slot.displayName = record.displayName;
    slot.extRampName = record.extRampName;
    slot.fadeInMs = SessionState::clampFadeMs (record.fadeInMs);
    slot.fadeOutMs = SessionState::clampFadeMs (record.fadeOutMs);
    slot.fadeEnabled = record.fadeEnabled;
    slot.rampEngaged = record.fadeEnabled && record.rampEngaged;
    if (slot.fadeEnabled)
        slot.requestRamp (slot.rampEngaged ? 1.0f : 0.0f, 0.0);
    {
        const juce::ScopedLock hl (hotkeyLock);
        slot.startHotkey = record.startHotkey;
        slot.stopHotkey = record.stopHotkey;
    }

    juce::MemoryBlock state;
    if (record.pluginState.isNotEmpty() && state.fromBase64Encoding (record.pluginState))
        slot.instance->setStateInformation (state.getData(), (int) state.getSize());
}

void VintaroAudioProcessor::appendPlaceholder (const SlotRecord& record)
{
    ChainSlot slot;
    slot.missing = true;
    slot.pluginPath = record.pluginPath;
    slot.pluginUid = record.pluginUid;
    slot.pluginName = record.pluginName;
    slot.extRampName = record.extRampName;
    slot.enabled = record.enabled;
    slot.fadeEnabled = record.fadeEnabled;
    slot.displayName = record.displayName.isNotEmpty() ? record.displayName
                     : record.pluginName.isNotEmpty()  ? record.pluginName
                                                       : juce::File::createFileWithoutCheckingPath (record.pluginPath).getFileName();
    slot.rampEngaged = record.fadeEnabled && record.rampEngaged;
    slot.fadeInMs = SessionState::clampFadeMs (record.fadeInMs);
    slot.fadeOutMs = SessionState::clampFadeMs (record.fadeOutMs);
    slot.savedPluginState = record.pluginState;
    slot.slotUid = record.slotUid > 0 ? record.slotUid : nextSlotUid++;
    nextSlotUid = juce::jmax (nextSlotUid, slot.slotUid + 1);
    slot.sampleRate = currentSampleRate;
    slot.requestRamp (slot.fadeEnabled && ! slot.rampEngaged ? 0.0f : 1.0f, 0.0);
    slot.startHotkey = record.startHotkey;
    slot.stopHotkey = record.stopHotkey;

    removeKeptMatching (record);
    {
        const juce::ScopedLock sl (getCallbackLock());
        slots.push_back (std::move (slot));
    }
    ++chainGeneration;
}

void VintaroAudioProcessor::removeKeptMatching (const SlotRecord& record)
{
    keptSlots.erase (std::remove_if (keptSlots.begin(), keptSlots.end(),
                                     [&] (const KeptSlot& k) { return SessionState::keptMatches (*k.element, record); }),
                     keptSlots.end());
}

void VintaroAudioProcessor::keepPending (std::vector<std::shared_ptr<juce::XmlElement>>& pending, int anchorUid)
{
    if (pending.empty())
        return;

    for (auto& element : pending)
        keptSlots.push_back ({ anchorUid, std::make_unique<juce::XmlElement> (*element) });
    DiagnosticLog::appendChainRestoreLog ("KEEP " + juce::String ((int) pending.size())
                                          + juce::String (juce::CharPointer_UTF8 (u8" 个槽位原样保管进工程，锚点 uid="))
                                          + juce::String (anchorUid));
    pending.clear();
}

void VintaroAudioProcessor::registerRestoredHotkeys()
{
    DiagnosticLog::appendEditorTrace ("setState: deferred restore begin");
    for (int i = 0; i < getNumSlots(); ++i)
    {
        HotkeyCombo start, stop;
        {
            const juce::ScopedLock hl (hotkeyLock);
            start = slots[(size_t) i].startHotkey;
            stop = slots[(size_t) i].stopHotkey;
        }
        // A key the system refuses stays stored without an id: saved again, but silent.
        if (! start.isEmpty())
            setSlotHotkey (i, start, true);
        if (! stop.isEmpty())
            setSlotHotkey (i, stop, false);
    }
}

//============================================================================== restore matching
void VintaroAudioProcessor::addToMissingReport (const juce::String& entry)
{
    missingReport.addIfNotAlreadyThere (entry);
}

bool VintaroAudioProcessor::addPluginByIdentity (const juce::String& path, int wantedUid, const juce::String& wantedName)
{
    int candidates = 0;
    const juce::PluginDescription* first = nullptr;
    const juce::PluginDescription* chosen = nullptr;
    const auto types = knownPluginList.getTypes();

    for (const auto& d : types)
    {
        if (! d.fileOrIdentifier.equalsIgnoreCase (path))
            continue;
        ++candidates;
        if (first == nullptr)
            first = &d;
        if (wantedUid != 0 && d.uniqueId == wantedUid)
        {
            chosen = &d;
            break;
        }
    }

    if (chosen == nullptr && wantedName.isNotEmpty())
        for (const auto& d : types)
            if (d.fileOrIdentifier.equalsIgnoreCase (path) && d.name.equalsIgnoreCase (wantedName))
            {
                chosen = &d;
                break;
            }

    if (chosen == nullptr)
    {
        if (candidates == 0)
            return fallbackScanAndAdd (path, wantedUid, wantedName);
        if (candidates >= 2 && restoring.load())
            return reportAmbiguous (path, wantedUid, wantedName,
                                    "AMBIG " + path + juce::String (juce::CharPointer_UTF8 (u8" 同路径 ")) + juce::String (candidates)
                                        + juce::String (juce::CharPointer_UTF8 (u8" 条候选且无 uid/名字，跳过")));
        chosen = first;
    }

    DiagnosticLog::appendChainRestoreLog ("HIT  " + path + " -> " + chosen->name + " uid=" + juce::String (chosen->uniqueId)
                                          + " want=" + wantedName + "/" + juce::String (wantedUid)
                                          + " samePath=" + juce::String (candidates));
    return addPluginToChain (*chosen);
}

bool VintaroAudioProcessor::fallbackScanAndAdd (const juce::String& path, int wantedUid, const juce::String& wantedName)
{
    juce::KnownPluginList temporary;
    auto scanner = std::make_unique<VintaroCustomScanner> ([] { return false; }, nullptr, nullptr, nullptr, nullptr);
    scanner->workerFile = scannerWorkerFile;
    if (restoring.load())
        scanner->perFileTimeoutMs = 5000;
    temporary.setCustomScanner (std::move (scanner));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : formatManager.getFormats())
        if (format->fileMightContainThisPluginType (path))
            temporary.scanAndAddFile (path, false, found, *format);
    const auto ms = juce::String ((juce::int64) (juce::Time::getMillisecondCounterHiRes() - start));

    const auto reportName = wantedName.isNotEmpty() ? wantedName : juce::File::createFileWithoutCheckingPath (path).getFileName();
    if (found.isEmpty())
    {
        addToMissingReport (reportName);
        lastLoadError = juce::String (juce::CharPointer_UTF8 (u8"插件缓存里没有这个文件的可识别插件")) + " (" + reportName + ")";
        DiagnosticLog::appendChainRestoreLog ("MISS " + path + " want=" + wantedName + "/" + juce::String (wantedUid)
                                              + juce::String (juce::CharPointer_UTF8 (u8" 兜底扫描无结果 (")) + ms + " ms)");
        return false;
    }

    bool changed = false;
    for (auto* d : found)
        changed = knownPluginList.addType (*d) || changed;
    if (changed)
        ScanSettings::savePluginCache (knownPluginList);

    const juce::PluginDescription* chosen = nullptr;
    for (auto* d : found)
        if ((wantedUid != 0 && d->uniqueId == wantedUid) || (wantedName.isNotEmpty() && d->name.equalsIgnoreCase (wantedName)))
        {
            chosen = d;
            break;
        }
    if (chosen == nullptr)
    {
        if (found.size() > 1 && restoring.load())
            return reportAmbiguous (path, wantedUid, wantedName,
                                    "AMBIG " + path + juce::String (juce::CharPointer_UTF8 (u8" 兜底扫描枚举 ")) + juce::String (found.size())
                                        + juce::String (juce::CharPointer_UTF8 (u8" 条候选且无 uid/名字，跳过")));
        chosen = found[0];
    }

    DiagnosticLog::appendChainRestoreLog ("SCAN " + path + " -> " + chosen->name + " uid=" + juce::String (chosen->uniqueId)
                                          + juce::String (juce::CharPointer_UTF8 (u8" 枚举 ")) + juce::String (found.size())
                                          + juce::String (juce::CharPointer_UTF8 (u8" 条 (")) + ms + " ms)");
    return addPluginToChain (*chosen);
}

bool VintaroAudioProcessor::reportAmbiguous (const juce::String& path, int wantedUid, const juce::String& wantedName,
                                             const juce::String& logLine)
{
    const auto n = wantedName.isNotEmpty() ? wantedName : juce::File::createFileWithoutCheckingPath (path).getFileName();
    if (wantedUid != 0 || wantedName.isNotEmpty())
        addToMissingReport (n + juce::String (juce::CharPointer_UTF8 (u8"（工程里记的子插件在当前插件列表里找不到了，请重新添加一次）")));
    else
        addToMissingReport (n + juce::String (juce::CharPointer_UTF8 (u8"（壳插件槽位：工程里没存它是哪一个子插件，请重新添加一次）")));
    lastLoadError = juce::String (juce::CharPointer_UTF8 (
                        u8"无法确定这个壳插件槽位当初是哪一个子插件（工程里的身份信息和当前插件列表对不上），已跳过；重新添加一次即可，之后保存就不会再错"))
                  + " (" + n + ")";
    DiagnosticLog::appendChainRestoreLog (logLine);
    return false;
}

int VintaroAudioProcessor::reviveMissingSlots()
{
    const juce::ScopedLock structure (structureLock);
    int revived = 0;
    for (auto& slot : slots)
    {
        if (! slot.missing || ! juce::File::isAbsolutePath (slot.pluginPath) || ! juce::File (slot.pluginPath).exists())
            continue;

        const juce::PluginDescription* chosen = nullptr;
        int candidates = 0;
        const auto types = knownPluginList.getTypes();
        for (const auto& d : types)
            if (d.fileOrIdentifier.equalsIgnoreCase (slot.pluginPath))
                ++candidates;
        for (const auto& d : types)
            if (chosen == nullptr && d.fileOrIdentifier.equalsIgnoreCase (slot.pluginPath) && slot.pluginUid != 0 && d.uniqueId == slot.pluginUid)
                chosen = &d;
        for (const auto& d : types)
            if (chosen == nullptr && d.fileOrIdentifier.equalsIgnoreCase (slot.pluginPath) && slot.pluginName.isNotEmpty()
                && d.name.equalsIgnoreCase (slot.pluginName))
                chosen = &d;
        if (chosen == nullptr && candidates == 1)
            for (const auto& d : types)
                if (d.fileOrIdentifier.equalsIgnoreCase (slot.pluginPath))
                    chosen = &d;
        if (chosen == nullptr)
            continue;

        juce::String ignoredError;
        auto instance = createPluginInstanceChecked (*chosen, ignoredError);
        if (instance == nullptr)
            continue;

        juce::MemoryBlock state;
        if (slot.savedPluginState.isNotEmpty() && state.fromBase64Encoding (slot.savedPluginState))
            instance->setStateInformation (state.getData(), (int) state.getSize());

        {
            const juce::ScopedLock sl (getCallbackLock());
            slot.instance = std::move (instance);
            slot.pluginUid = chosen->uniqueId;
            slot.pluginName = chosen->name;
            slot.missing = false;
            slot.savedPluginState.clear();
        }
        markChainChanged();
        DiagnosticLog::appendChainRestoreLog ("REVIVE " + slot.pluginPath + " -> " + chosen->name);
        ++revived;
    }
    if (revived > 0)
        updateLatency();
    return revived;
}

void VintaroAudioProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details)
{
    if (details.latencyChanged)
        triggerAsyncUpdate();
}

void VintaroAudioProcessor::handleAsyncUpdate()
{
    updateLatency();
}

void VintaroAudioProcessor::timerCallback()
{
    if (++timerTicks > 3)
    {
        timerTicks = 0;
        if (std::any_of (slots.begin(), slots.end(), [] (const ChainSlot& slot) { return slot.missing; }))
            reviveMissingSlots();
    }

    if (channelSlot == 0)
        channelSlot = rampChannel.acquireSlot();
    rampChannel.heartbeat (channelSlot);

    loadSlotNames();
}

//============================================================================== audio path
void VintaroAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    DiagnosticLog::appendEditorTrace ("prepareToPlay");

    {
        const juce::ScopedLock sl (getCallbackLock());
        currentSampleRate = sampleRate;
        currentBlockSize = samplesPerBlock;

        const int outputs = getTotalNumOutputChannels();
        int workChannels = juce::jmax (outputs, 2);
        for (auto& slot : slots)
        {
            slot.sampleRate = sampleRate;
            if (slot.instance != nullptr)
                workChannels = juce::jmax (workChannels, SlotMixer::channelsNeeded (*slot.instance));
        }

        dryBuffer.setSize (outputs, samplesPerBlock, false, false, true);
        workBuffer.setSize (workChannels, samplesPerBlock, false, false, true);

        for (auto& slot : slots)
            if (slot.instance != nullptr)
                slot.instance->prepareToPlay (sampleRate, samplesPerBlock);
    }

    updateLatency();
}

void VintaroAudioProcessor::releaseResources()
{
    const juce::ScopedLock sl (getCallbackLock());
    for (auto& slot : slots)
        if (slot.instance != nullptr)
            slot.instance->releaseResources();
}

void VintaroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! firstBlockLogged.exchange (true))
        DiagnosticLog::appendEditorTrace ("first processBlock");

    juce::ScopedNoDenormals noDenormals;

    for (int c = getTotalNumInputChannels(); c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    const juce::ScopedLock sl (getCallbackLock());
    const bool foldToMono = monoProcessing.load();

    if (rampChannel.ownsSlot (channelSlot))
        exchangeWithRampChannel();

    if (foldToMono)
        SlotMixer::foldToMono (buffer);

    for (auto& slot : slots)
        if (slot.instance != nullptr && slot.enabled && ! slot.isFadedOut())
            processSlot (slot, buffer, midi);

    if (foldToMono)
        SlotMixer::foldToMono (buffer);
}

void VintaroAudioProcessor::exchangeWithRampChannel()
{
    rampChannel.heartbeat (channelSlot);
    // After a chain change the entries may name other slots than before: take the counters
    // as they are instead of applying commands meant for whichever slot sat there.
    const bool resync = channelResyncPending.exchange (false);

    int entry = 0;
    for (auto& slot : slots)
    {
        if (entry >= RampChannel::entriesPerSlot)
            break;
        if (! slot.fadeEnabled)
            continue;

        const int seq = rampChannel.rampCommandSeq (channelSlot, entry);
        if (resync || ! slot.commandSeqSynced)
        {
            slot.lastCommandSeq = seq;
            slot.commandSeqSynced = true;
        }
        else if (seq != slot.lastCommandSeq)
        {
            slot.lastCommandSeq = seq;
            const bool requested = rampChannel.rampRequested (channelSlot, entry);
            if (requested != slot.rampEngaged)
            {
                slot.rampEngaged = requested;
                if (requested)
                    slot.requestRamp (1.0f, slot.fadeInMs);
                else
                    slot.requestRamp (0.0f, slot.fadeOutMs);
            }
        }

        rampChannel.publishEntry (channelSlot, entry, instUid, slot.slotUid, slot.currentMix);
        ++entry;
    }
    rampChannel.publishEntryCount (channelSlot, entry);
}

void VintaroAudioProcessor::processSlot (ChainSlot& slot, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // A fully wet slot needs no copy of its input: the mix would give back the wet signal.
    const bool fullyWet = SlotMixer::isSteadyFullyWet (slot);
    if (! fullyWet)
    {
        dryBuffer.setSize (n, numSamples, false, false, true);
        for (int c = 0; c < n; ++c)
            dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);
    }

    auto& toProcess = SlotMixer::prepareInput (*slot.instance, buffer, workBuffer);
    slot.instance->processBlock (toProcess, midi);

    if (fullyWet)
        SlotMixer::takeWet (buffer, toProcess);
    else
        SlotMixer::stepRampAndMix (slot, buffer, dryBuffer, toProcess);
}

//============================================================================== loading
std::unique_ptr<juce::AudioPluginInstance>
VintaroAudioProcessor::createPluginInstanceChecked (const juce::PluginDescription& description, juce::String& errorText)
{
    juce::String frameworkError;
    auto instance = formatManager.createPluginInstance (description, currentSampleRate, currentBlockSize, frameworkError);

    if (instance == nullptr)
    {
        errorText = frameworkError + " | " + description.name + " | " + description.fileOrIdentifier
                  + " | in=" + juce::String (description.numInputChannels)
                  + " out=" + juce::String (description.numOutputChannels);
        return nullptr;
    }

    const auto current = instance->getBusesLayout();
    const int notedIns = mainBusChannels (current, true);
    const int notedOuts = mainBusChannels (current, false);

    if (! instance->setBusesLayout (candidateLayout (current, juce::AudioChannelSet::stereo())))
    {
        if (! instance->setBusesLayout (candidateLayout (current, juce::AudioChannelSet::mono())))
        {
            instance.reset();
            errorText = juce::String (juce::CharPointer_UTF8 (layoutRefusedText)) + " | " + description.name
                      + " | in=" + juce::String (notedIns) + " out=" + juce::String (notedOuts);
            return nullptr;
        }

        if (! monoProcessing.load())
            pendingNotice = juce::String (juce::CharPointer_UTF8 (monoNoticeText)) + "\n\n" + description.name;
    }

    instance->prepareToPlay (currentSampleRate, currentBlockSize);
    instance->addListener (this);
    return instance;
}

bool VintaroAudioProcessor::addPluginToChain (const juce::PluginDescription& description)
{
    pendingNotice.clear();

    juce::String error;
    auto instance = createPluginInstanceChecked (description, error);
    if (instance == nullptr)
    {
        lastLoadError = error;
        return false;
    }

    lastLoadError.clear();
    appendLoadedPlugin (std::move (instance), description);

    if (description.fileOrIdentifier.isNotEmpty() && knownPluginList.addType (description))
        ScanSettings::savePluginCache (knownPluginList);

    return true;
}

void VintaroAudioProcessor::appendLoadedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                const juce::PluginDescription& description)
{
    jassert (instance != nullptr);
    instance->addListener (this);

    ChainSlot slot;
    slot.instance = std::move (instance);
    slot.pluginPath = description.fileOrIdentifier;
    slot.pluginUid = description.uniqueId;
    slot.pluginName = description.name;
    slot.displayName = description.name;
    slot.slotUid = nextSlotUid++;
    slot.sampleRate = currentSampleRate;
    // Fully wet from the first processed sample.
    slot.requestRamp (1.0f, 0.0);

    {
        const juce::ScopedLock structure (structureLock);
        const juce::ScopedLock sl (getCallbackLock());
        slots.push_back (std::move (slot));
    }

    markChainChanged();
    updateLatency();
}

VintaroAudioProcessor::ImportResult VintaroAudioProcessor::addPluginsWithStates (const StudioOneChainImport::Chain& chain)
{
    ImportResult result;
    result.skipped = chain.skipped;

    for (const auto& insert : chain.inserts)
    {
        const juce::PluginDescription* found = nullptr;
        const auto types = knownPluginList.getTypes();
        for (const auto& d : types)
            if (found == nullptr && d.uniqueId == insert.uniqueId)
                found = &d;

        if (found == nullptr)
        {
            result.notLoaded.add (insert.name);
            continue;
        }
        if (! addPluginToChain (*found))
        {
            const auto reason = lastLoadError.isNotEmpty() ? lastLoadError : juce::String (juce::CharPointer_UTF8 (u8"未知原因"));
            result.notLoaded.add (insert.name + juce::String (juce::CharPointer_UTF8 (u8"（加载失败：")) + reason
                                  + juce::String (juce::CharPointer_UTF8 (u8"）")));
            continue;
        }

        juce::VST3PluginFormat::setStateFromVSTPresetFile (slots.back().instance.get(), insert.presetData);
        ++result.loaded;
    }
    return result;
}

void VintaroAudioProcessor::removeSlot (int index)
{
    const juce::ScopedLock structure (structureLock);
    if (! isValidIndex (index))
        return;

    unregisterSlotHotkeys (slots[(size_t) index]);

    ChainSlot removed;
    {
        const juce::ScopedLock sl (getCallbackLock());
        removed = std::move (slots[(size_t) index]);
        slots.erase (slots.begin() + index);
    }

    // Released and destroyed only once the audio thread can no longer reach it.
    if (removed.instance != nullptr)
    {
        removed.instance->removeListener (this);
        removed.instance->releaseResources();
    }

    markChainChanged();
    updateLatency();
}

void VintaroAudioProcessor::moveSlot (int from, int to)
{
    const juce::ScopedLock structure (structureLock);
    if (from == to || ! isValidIndex (from) || ! isValidIndex (to))
        return;

    {
        const juce::ScopedLock sl (getCallbackLock());
        auto moving = std::move (slots[(size_t) from]);
        slots.erase (slots.begin() + from);
        slots.insert (slots.begin() + to, std::move (moving));
    }
    markChainChanged();
}

void VintaroAudioProcessor::markChainChanged()
{
    ++chainGeneration;
    channelResyncPending = true;
}

void VintaroAudioProcessor::setSlotEnabled (int index, bool enabled)
{
    if (! isValidIndex (index))
        return;

    {
        const juce::ScopedLock sl (getCallbackLock());
        slots[(size_t) index].enabled = enabled;
    }
    updateLatency();
}

void VintaroAudioProcessor::setSlotDisplayName (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (! isValidIndex (index) || trimmed.isEmpty())
        return;

    const juce::ScopedLock sl (getCallbackLock());
    slots[(size_t) index].displayName = trimmed;
}

void VintaroAudioProcessor::updateLatency()
{
    int total = 0;
    {
        const juce::ScopedLock sl (getCallbackLock());
        for (const auto& slot : slots)
            if (slot.instance != nullptr && slot.enabled)
                total += slot.instance->getLatencySamples();
    }
    setLatencySamples (total);
}

//============================================================================== queries
int VintaroAudioProcessor::getNumSlots() const { return (int) slots.size(); }

juce::AudioPluginInstance* VintaroAudioProcessor::getSlotInstance (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].instance.get() : nullptr;
}

juce::String VintaroAudioProcessor::getSlotDisplayName (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].displayName : juce::String();
}

bool VintaroAudioProcessor::isSlotEnabled (int index) const
{
    return isValidIndex (index) && slots[(size_t) index].enabled;
}

bool VintaroAudioProcessor::isSlotMissing (int index) const
{
    return isValidIndex (index) && slots[(size_t) index].missing;
}

int VintaroAudioProcessor::getSlotUid (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].slotUid : 0;
}

int VintaroAudioProcessor::findSlotByUid (int uid) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].slotUid == uid)
            return (int) i;
    return -1;
}

juce::String VintaroAudioProcessor::getSlotKey (int index) const
{
    return isValidIndex (index) ? juce::String (instUid) + ":" + juce::String (slots[(size_t) index].slotUid)
                                : juce::String();
}

bool VintaroAudioProcessor::parseRampKey (const juce::String& key, int& keyInstUid, int& keySlotUid)
{
    const int colon = key.indexOfChar (':');
    if (colon <= 0)
        return false;
    keyInstUid = key.substring (0, colon).getIntValue();
    keySlotUid = key.substring (colon + 1).getIntValue();
    return true;
}

int VintaroAudioProcessor::findSlotByKey (const juce::String& key) const
{
    int keyInstUid = 0, keySlotUid = 0;
    if (! parseRampKey (key, keyInstUid, keySlotUid) || keyInstUid != instUid)
        return -1;
    return findSlotByUid (keySlotUid);
}

//============================================================================== ramps
bool VintaroAudioProcessor::isSlotFadeEnabled (int index) const
{
    return isValidIndex (index) && slots[(size_t) index].fadeEnabled;
}

void VintaroAudioProcessor::setSlotFadeEnabled (int index, bool on)
{
    if (! isValidIndex (index))
        return;

    const juce::ScopedLock sl (getCallbackLock());
    auto& slot = slots[(size_t) index];
    if (slot.fadeEnabled == on)
        return;

    slot.fadeEnabled = on;
    slot.rampEngaged = false;
    channelResyncPending = true;
    if (on)
        slot.requestRamp (0.0f, slot.fadeOutMs);
    else
        slot.requestRamp (1.0f, slot.fadeInMs);
}

double VintaroAudioProcessor::getSlotFadeInMs (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].fadeInMs : 0.0;
}

double VintaroAudioProcessor::getSlotFadeOutMs (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].fadeOutMs : 2000.0;
}

void VintaroAudioProcessor::setSlotFadeInMs (int index, double ms)
{
    if (! isValidIndex (index))
        return;
    const juce::ScopedLock sl (getCallbackLock());
    slots[(size_t) index].fadeInMs = juce::jlimit (0.0, maxFadeMs, ms);
}

void VintaroAudioProcessor::setSlotFadeOutMs (int index, double ms)
{
    if (! isValidIndex (index))
        return;
    const juce::ScopedLock sl (getCallbackLock());
    slots[(size_t) index].fadeOutMs = juce::jlimit (0.0, maxFadeMs, ms);
}

float VintaroAudioProcessor::getSlotCurrentMix (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].currentMix : 0.0f;
}

void VintaroAudioProcessor::setRampEngagedByKey (const juce::String& key, bool engage)
{
    int keyInstUid = 0, keySlotUid = 0;
    if (! parseRampKey (key, keyInstUid, keySlotUid))
        return;

    const int index = keyInstUid == instUid ? findSlotByUid (keySlotUid) : -1;
    if (index < 0)
    {
        requestRemoteRamp (keyInstUid, keySlotUid, engage);
        return;
    }

    const juce::ScopedLock sl (getCallbackLock());
    auto& slot = slots[(size_t) index];
    if (! slot.fadeEnabled)
        return;

    slot.rampEngaged = engage;
    if (engage)
        slot.requestRamp (1.0f, slot.fadeInMs);
    else
        slot.requestRamp (0.0f, slot.fadeOutMs);
}

void VintaroAudioProcessor::triggerRamp (int index, bool engage)
{
    const auto key = getSlotKey (index);
    if (key.isEmpty())
        return;

    setRampEngagedByKey (key, engage);
    const auto partner = getRampPartner (key);
    if (partner.isNotEmpty() && partner != key)
        setRampEngagedByKey (partner, engage);
}

juce::String VintaroAudioProcessor::getRampPartner (const juce::String& key) const
{
    return RampBindings::getPartner (key);
}

void VintaroAudioProcessor::setRampBinding (const juce::String& key, const juce::String& partner)
{
    RampBindings::setBinding (key, partner);
}

//============================================================================== scanning
void VintaroAudioProcessor::setScannerWorkerFile (const juce::File& file)
{
    scannerWorkerFile = file;
    ownCustomScanner->workerFile = file;
}

void VintaroAudioProcessor::startPluginScan()
{
    if (scanning.load())
        return;

    juce::AudioPluginFormat* vst3 = nullptr;
    for (auto* format : formatManager.getFormats())
        if (vst3 == nullptr && format->getName().containsIgnoreCase ("VST3"))
            vst3 = format;
    if (vst3 == nullptr || ! vst3->canScanForPlugins())
        return;

    scanning = true;
    scanProgress = 0.0f;
    scanStartMs = lastScanActivityMs = juce::Time::currentTimeMillis();
    skipCurrentRequested = false;
    {
        const juce::ScopedLock sl (scanStatusLock);
        scanStatusText = juce::String (juce::CharPointer_UTF8 (u8"准备扫描..."));
        currentScanFile.clear();
    }

    const auto activityLog = getAppDataFolder().getChildFile ("ScanActivity.log");
    activityLog.replaceWithText ({});

    auto isAlive = alive;
    scanThread = std::make_unique<ScannerThread> (
        scanSettings.buildScanSearchPath(), getAppDataFolder().getChildFile ("ScanDeadMansPedal.txt"), activityLog,
        knownPluginList.createXml(),
        [this, isAlive] { return isAlive->load() && skipCurrentRequested.exchange (false); },
        [this, isAlive] (const juce::String& path) { return isAlive->load() && scanSettings.isBlacklisted (path); },
        [this, isAlive] (const juce::String& path) {
            if (isAlive->load())
                scanSettings.addToBlacklist (path);
        },
        [this, isAlive] (float progress, const juce::String& name) {
            if (! isAlive->load())
                return;
            scanProgress = progress;
            {
                const juce::ScopedLock sl (scanStatusLock);
                currentScanFile = name;
                scanStatusText = juce::String (juce::CharPointer_UTF8 (u8"正在扫描: ")) + name;
            }
            lastScanActivityMs = juce::Time::currentTimeMillis();
            skipCurrentRequested = false;
        },
        [this, isAlive] (std::unique_ptr<juce::KnownPluginList> list) {
            std::shared_ptr<juce::KnownPluginList> result (std::move (list));
            juce::MessageManager::callAsync ([this, isAlive, result] {
                if (isAlive->load())
                    onScanFinished (*result);
            });
        },
        scannerWorkerFile);
    scanThread->startThread();
}

bool VintaroAudioProcessor::requestSkipCurrentPlugin()
{
    return scanning.load() && skipCurrentRequested.exchange (true);
}

juce::String VintaroAudioProcessor::getScanStatusText() const
{
    const juce::ScopedLock sl (scanStatusLock);
    return scanStatusText;
}

juce::String VintaroAudioProcessor::getCurrentScanFile() const
{
    const juce::ScopedLock sl (scanStatusLock);
    return currentScanFile;
}

void VintaroAudioProcessor::onScanFinished (const juce::KnownPluginList& scanned)
{
    for (const auto& description : scanned.getTypes())
        knownPluginList.addType (description);

    ScanSettings::savePluginCache (knownPluginList);
    scanSettings.writeScanManifest();
    scanning = false;
    scanProgress = 1.0f;
    {
        const juce::ScopedLock sl (scanStatusLock);
        scanStatusText.clear();
    }
    ++scanFinishedCount;
    reviveMissingSlots();
}

bool VintaroAudioProcessor::addPluginFile (const juce::File& file)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    for (auto* format : formatManager.getFormats())
        if (format->fileMightContainThisPluginType (file.getFullPathName()))
            knownPluginList.scanAndAddFile (file.getFullPathName(), false, descriptions, *format);

    const bool found = ! descriptions.isEmpty();
    if (found)
        ScanSettings::savePluginCache (knownPluginList);
    return found;
}

//============================================================================== hotkeys
HotkeyCombo VintaroAudioProcessor::getSlotStartHotkey (int index) const
{
    const juce::ScopedLock hl (hotkeyLock);
    return isValidIndex (index) ? slots[(size_t) index].startHotkey : HotkeyCombo();
}

HotkeyCombo VintaroAudioProcessor::getSlotStopHotkey (int index) const
{
    const juce::ScopedLock hl (hotkeyLock);
    return isValidIndex (index) ? slots[(size_t) index].stopHotkey : HotkeyCombo();
}

bool VintaroAudioProcessor::setSlotStartHotkey (int index, const HotkeyCombo& combo) { return setSlotHotkey (index, combo, true); }
bool VintaroAudioProcessor::setSlotStopHotkey (int index, const HotkeyCombo& combo) { return setSlotHotkey (index, combo, false); }
void VintaroAudioProcessor::clearSlotStartHotkey (int index) { clearSlotHotkey (index, true); }
void VintaroAudioProcessor::clearSlotStopHotkey (int index) { clearSlotHotkey (index, false); }

bool VintaroAudioProcessor::setSlotHotkey (int index, const HotkeyCombo& combo, bool isStart)
{
    if (! isValidIndex (index))
        return false;

    int newId = -1;
    if (combo.keyCode != 0)
    {
        // The callback finds its slot by uid, so it follows the slot when it moves and does
        // nothing once the slot or the processor is gone.
        const int uid = slots[(size_t) index].slotUid;
        newId = hotkeyManager->registerHotkey (combo, [alive = alive, this, uid, isStart] {
            if (! alive->load())
                return;
            const int slotIndex = findSlotByUid (uid);
            if (slotIndex >= 0)
                triggerRamp (slotIndex, isStart);
        });
        if (newId < 0)
            return false;
    }

    int previousId = -1;
    {
        const juce::ScopedLock hl (hotkeyLock);
        auto& slot = slots[(size_t) index];
        auto& id = isStart ? slot.startHotkeyId : slot.stopHotkeyId;
        previousId = id;
        (isStart ? slot.startHotkey : slot.stopHotkey) = combo;
        id = newId;
    }
    if (previousId >= 0)
        hotkeyManager->unregisterHotkey (previousId);
    return true;
}

void VintaroAudioProcessor::clearSlotHotkey (int index, bool isStart)
{
    if (! isValidIndex (index))
        return;

    int previousId = -1;
    {
        const juce::ScopedLock hl (hotkeyLock);
        auto& slot = slots[(size_t) index];
        previousId = isStart ? slot.startHotkeyId : slot.stopHotkeyId;
        (isStart ? slot.startHotkey : slot.stopHotkey) = {};
        (isStart ? slot.startHotkeyId : slot.stopHotkeyId) = -1;
    }
    if (previousId >= 0)
        hotkeyManager->unregisterHotkey (previousId);
}

void VintaroAudioProcessor::unregisterSlotHotkeys (ChainSlot& slot)
{
    int ids[2];
    {
        const juce::ScopedLock hl (hotkeyLock);
        ids[0] = slot.startHotkeyId;
        ids[1] = slot.stopHotkeyId;
        slot.startHotkeyId = slot.stopHotkeyId = -1;
    }
    for (int id : ids)
        if (id >= 0)
            hotkeyManager->unregisterHotkey (id);
}

//============================================================================== side files
bool VintaroAudioProcessor::loadSlotNames()
{
    const auto file = getAppDataFolder().getChildFile ("SlotNames.xml");
    if (! file.existsAsFile())
        return false;

    const auto modTime = file.getLastModificationTime().toMilliseconds();
    if (modTime == slotNamesModTime)
        return false;
    slotNamesModTime = modTime;

    // A real file holds a few names; a huge one is not parsed on the message thread.
    if (file.getSize() > maxSideFileBytes)
        return false;

    const auto xml = StrictXml::parse (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("SlotNames"))
        return false;

    juce::StringPairArray names (true);
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto attribute = xml->getAttributeName (i);
        if (attribute.startsWith ("ramp_"))
            names.set (attribute.substring (5).replaceCharacter ('_', ':'), xml->getAttributeValue (i));
    }

    if (names == slotNames)
        return false;

    slotNames = names;
    applySlotNames();
    return true;
}

void VintaroAudioProcessor::applySlotNames()
{
    if (slotNamesModTime == 0 || instUid <= 0)
        return;

    const juce::ScopedLock sl (getCallbackLock());
    for (auto& slot : slots)
    {
        const auto name = slotNames.getValue (juce::String (instUid) + ":" + juce::String (slot.slotUid), {});
        if (name.isNotEmpty() && name != slot.extRampName)
        {
            slot.extRampName = name;
            slot.displayName = name;
        }
    }
}

void VintaroAudioProcessor::requestRemoteRamp (int instanceUid, int slotUid, bool engage)
{
    for (int channel : rampChannel.liveSlots())
    {
        for (int entry = 0; entry < rampChannel.rampCount (channel); ++entry)
        {
            if (rampChannel.rampInstanceUid (channel, entry) == instanceUid
                && rampChannel.rampSlotUid (channel, entry) == slotUid)
            {
                rampChannel.requestRamp (channel, entry, engage);
                return;
            }
        }
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VintaroAudioProcessor();
}
