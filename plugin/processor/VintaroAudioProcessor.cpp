#include "VintaroAudioProcessor.h"

#include "AppDataFolder.h"
#include "DiagnosticLog.h"
#include "RampBindings.h"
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

void VintaroAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void VintaroAudioProcessor::setStateInformation (const void*, int) {}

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
        timerTicks = 0;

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
        const juce::ScopedLock sl (getCallbackLock());
        slots.push_back (std::move (slot));
    }

    markChainChanged();
    updateLatency();
}

void VintaroAudioProcessor::removeSlot (int index)
{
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

    const auto xml = juce::XmlDocument::parse (file);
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
