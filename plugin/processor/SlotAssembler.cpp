/*
 * Creates plug-in instances, in this process or in a sandbox, and puts them into chain slots.
 * Adding, importing and switching go through createInstance, which copies the outcome into the
 * shared report; revival calls load directly. A sandbox that outlasts its wait is parked in its
 * slot as a launch, and adoptLaunchedSandboxes moves the finished instance in from a message
 * posted by that launch. On each path the listener is added before the chain takes the instance,
 * and disposeSlot removes it again from one that was replaced.
 */
#include "SlotAssembler.h"

#include "plugin/common/Base64Block.h"
#include "plugin/common/DiagnosticLog.h"
#include "plugin/common/UiText.h"
#include "plugin/sandbox/SandboxLaunch.h"
#include "plugin/sandbox/SandboxedPluginInstance.h"
#include "plugin/sandbox/SandboxWaitScope.h"

SlotAssembler::SlotAssembler (Context context) : ctx (std::move (context)) {}

SlotAssembler::~SlotAssembler()
{
    // A launch's callback captures this. A message still queued after destruction finds the flag
    // false or its weak pointer expired, and does nothing.
    alive->store (false);
}

PluginLoader::Result SlotAssembler::load (const juce::PluginDescription& description, bool sandboxed, const juce::MemoryBlock& state,
                                          std::shared_ptr<SandboxLaunch>* launch)
{
    // With no sandboxProgram set this is an empty File, which never exists as a file, so the
    // request takes the in-process branch below.
    const auto program = sandboxed && ctx.sandboxProgram ? ctx.sandboxProgram() : juce::File();
    if (! sandboxed || ! program.existsAsFile())
    {
        auto result = ctx.loader.create (description, ctx.loadSettings());
        // Without a saved state the plug-in keeps its own defaults instead of being handed zero
        // bytes.
        if (result.instance != nullptr && state.getSize() > 0)
            result.instance->setStateInformation (state.getData(), (int) state.getSize());
        if (sandboxed)
        {
            if (result.instance != nullptr)
                result.notice = UiText::str (UiText::sandboxProgramMissing) + "\n\n" + description.name;
            DiagnosticLog::appendChainRestoreLog ("SANDBOX missing program, in-process: " + description.name);
        }
        return result;
    }

    // Told on the launch's thread; the slot takes the instance on the message thread.
    auto starting = std::make_shared<SandboxLaunch> (program, description, ctx.loadSettings(), state,
                                                     [this, isAlive = std::weak_ptr<std::atomic<bool>> (alive)] {
        // The launch's thread must not touch the chain, so it only posts a message. The flag is
        // tested when the message runs, since the assembler may have gone in between.
        juce::MessageManager::callAsync ([this, isAlive] {
            if (auto a = isAlive.lock(); a != nullptr && a->load())
                adoptLaunchedSandboxes();
        });
    });
    PluginLoader::Result result;
    // The wait stands first in the condition, so it runs even when the caller gave no place for a
    // launch.
    if (! starting->waitFor (SandboxWaitScope::allowedWaitMs()) && launch != nullptr)
    {
        DiagnosticLog::appendChainRestoreLog ("SANDBOX still starting: " + description.name);
        *launch = std::move (starting);
        // Neither instance nor error is set here: callers that pass launch must look at it before
        // they take a null instance for a failure.
        return result;
    }
    starting->waitFor (-1); // without a slot to wait in, as long as it takes
    auto created = starting->take();
    result.instance = std::move (created.instance);
    result.notice = created.notice;
    if (result.instance == nullptr)
        result.error = UiText::str (UiText::sandboxStartFailed) + " | " + created.error + " | " + description.name;
    return result;
}

std::unique_ptr<juce::AudioPluginInstance> SlotAssembler::createInstance (const juce::PluginDescription& description, bool sandboxed,
                                                                          const juce::MemoryBlock& state,
                                                                          std::shared_ptr<SandboxLaunch>* launch)
{
    auto result = load (description, sandboxed, state, launch);
    // An empty notice leaves the previous one standing, so callers clear pendingNotice before they
    // start. The error below is replaced on every call.
    if (result.notice.isNotEmpty())
        ctx.report.pendingNotice = result.notice;
    ctx.report.lastLoadError = result.error;
    return std::move (result.instance);
}

bool SlotAssembler::addPluginToChain (const juce::PluginDescription& description)
{
    ctx.report.pendingNotice.clear();
    // No launch is passed, so a null instance can only mean that loading failed.
    auto instance = createInstance (description);
    if (instance == nullptr)
        return false;

    appendLoadedPlugin (std::move (instance), description);
    ctx.scans.addToKnownList (description);
    return true;
}

void SlotAssembler::appendLoadedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                                        const juce::PluginDescription& description)
{
    jassert (instance != nullptr);
    ChainSlot slot;
    slot.instance = std::move (instance);
    // Path, uid and name are what reviveSlot searches with if this slot ever becomes a
    // placeholder.
    slot.pluginPath = description.fileOrIdentifier;
    slot.pluginUid = description.uniqueId;
    slot.pluginName = description.name;
    slot.displayName = description.name;
    // Fully wet from the first processed sample.
    slot.requestRamp (1.0f, 0.0);
    appendSlot (std::move (slot));
}

// The rate is needed before any ramp starts, because SlotMixer counts ramp lengths from it: 500 ms
// at 48000 Hz is 24000 samples. A placeholder gets the rate alone.
void SlotAssembler::readySlot (ChainSlot& slot)
{
    slot.sampleRate = ctx.loadSettings().sampleRate;
    if (slot.instance != nullptr)
        slot.instance->addListener (&ctx.listener);
}

void SlotAssembler::appendSlot (ChainSlot&& slot)
{
    // Made ready while still outside the chain, so the chain never holds an instance without its
    // listener.
    readySlot (slot);
    ctx.chain.append (std::move (slot));
    ctx.updateLatency();
}

void SlotAssembler::disposeSlot (ChainSlot& removed)
{
    if (removed.instance != nullptr)
    {
        // A window may still show the plug-in's editor: it must not outlive its plug-in.
        if (auto* editor = removed.instance->getActiveEditor())
            delete editor;
        // Removed before the release, so that nothing the plug-in reports while shutting down
        // reaches the listener.
        removed.instance->removeListener (&ctx.listener);
        removed.instance->releaseResources();
        removed.instance.reset();
    }
}

// An insert that is unknown or fails to load is noted in notLoaded and the import goes on with the
// next one.
SlotAssembler::ImportResult SlotAssembler::addPluginsWithStates (const StudioOneChainImport::Chain& chain)
{
    ImportResult result;
    result.skipped = chain.skipped;

    for (const auto& insert : chain.inserts)
    {
        // A copy taken anew for each insert: found points into it and stays valid while
        // addToKnownList changes the real list at the end of the pass.
        const auto types = ctx.scans.getKnownPluginList().getTypes();
        const auto found = std::find_if (types.begin(), types.end(),
                                         [&] (const juce::PluginDescription& d) { return d.uniqueId == insert.uniqueId; });
        if (found == types.end())
        {
            result.notLoaded.add (insert.name);
            continue;
        }

        ctx.report.pendingNotice.clear();
        auto instance = createInstance (*found);
        if (instance == nullptr)
        {
            // Read right away, because the next insert's createInstance replaces it.
            const auto& error = ctx.report.lastLoadError;
            result.notLoaded.add (insert.name + UiText::str (UiText::loadFailedOpen)
                                  + (error.isNotEmpty() ? error : UiText::str (UiText::unknownReason))
                                  + UiText::str (UiText::loadFailedClose));
            continue;
        }

        // The preset goes in before the slot is audible.
        juce::VST3PluginFormat::setStateFromVSTPresetFile (instance.get(), insert.presetData);
        appendLoadedPlugin (std::move (instance), *found);
        ctx.scans.addToKnownList (*found);
        ++result.loaded;
    }
    return result;
}

//============================================================================== revival
void SlotAssembler::notePause (ChainSlot& slot, juce::uint32 now)
{
    // 2 s, 4 s, 8 s ... up to 5 minutes: a plug-in that keeps failing is not re-created in
    // every instance every 2 s for ever.
    const int doublings = juce::jmin (slot.reviveFailures, 8);
    // Limiting the shift to 8 keeps it from overflowing however many failures pile up: 2000 << 7
    // gives 256000 ms, while 2000 << 8 gives 512000 ms, which the maximum cuts to 300000.
    slot.nextReviveMs = now + juce::jmin (maxRevivePauseMs, firstRevivePauseMs << doublings);
    ++slot.reviveFailures;
}

int SlotAssembler::reviveMissingSlots (bool ignorePauses)
{
    const auto now = juce::Time::getMillisecondCounter();
    // Sandboxes slow to start together hold the revival timer one wait; they join when ready.
    const SandboxWaitScope oneWait;
    int revived = 0;
    for (int i = 0; i < ctx.chain.size(); ++i)
        if (reviveSlot (i, now, ignorePauses))
            ++revived;

    // Once for the whole pass rather than after each revived slot.
    if (revived > 0)
        ctx.updateLatency();
    return revived;
}

// False covers a slot that is not due, has no match, failed to load or has only begun to start its
// sandbox.
bool SlotAssembler::reviveSlot (int index, juce::uint32 now, bool ignorePauses)
{
    auto& slot = ctx.chain.slotAt (index);
    // A slot whose launch is still running must not start a second one, and identifiers that are
    // not absolute paths are turned away before a File is made from them.
    if (! slot.missing || slot.launch != nullptr || ! juce::File::isAbsolutePath (slot.pluginPath)
        || ! juce::File (slot.pluginPath).exists())
        return false;
    // The signed difference stays right when the 32-bit millisecond counter wraps: with now at
    // 4294966296 and the next attempt at 1000, it is -2000, so the slot still waits.
    if (! ignorePauses && slot.reviveFailures > 0 && (juce::int32) (now - slot.nextReviveMs) < 0)
        return false;

    const auto candidates = IdentityMatcher::candidatesAt (ctx.scans.getKnownPluginList(), slot.pluginPath);
    const auto match = IdentityMatcher::choose (candidates, slot.pluginUid, slot.pluginName, false);
    // No failure is counted without a match, so the slot is looked at again on the next pass with
    // no added pause.
    if (match.chosen < 0)
        return false;

    const auto description = candidates[match.chosen];
    // Revival never changes what the editor reports about the last load.
    juce::MemoryBlock state;
    // A state that cannot be decoded is emptied, so load never passes on a part of it.
    if (! Base64Block::decode (slot.savedPluginState, state))
        state.reset();
    std::shared_ptr<SandboxLaunch> launch;
    auto result = load (description, slot.sandboxed, state, &launch);
    if (launch != nullptr)
    {
        const juce::ScopedLock sl (ctx.chain.getChainLock());
        slot.launch = std::move (launch);
        // Nothing is revived or failed yet; adoptLaunchedSandboxes settles the outcome, including
        // the pause after a failure.
        return false;
    }
    if (result.instance == nullptr)
    {
        notePause (slot, now);
        return false;
    }

    result.instance->addListener (&ctx.listener);
    // The next loss of this plug-in starts again from the shortest pause.
    slot.reviveFailures = 0;
    ctx.chain.adoptInstance (index, std::move (result.instance), description);
    DiagnosticLog::appendChainRestoreLog ("REVIVE " + slot.pluginPath + " -> " + description.name);
    return true;
}

// True means the choice stands, not that the instance has changed: it may only be recorded, or its
// sandbox may still be starting. An earlier launch is kept only for a placeholder whose choice
// stays the same.
bool SlotAssembler::switchSandbox (int index, bool sandboxed, const std::function<void()>& beforeInstanceGoes)
{
    auto& chain = ctx.chain;
    if (! chain.isValidIndex (index))
        return false;
    auto* current = chain.getInstance (index);
    // A sandbox still starting for an earlier choice never takes the slot: this one stands.
    if (current != nullptr || chain.isSandboxed (index) != sandboxed)
        cancelLaunch (index);
    // The cast tells where the instance really runs. That can differ from the slot's setting, as a
    // sandboxed slot holds an in-process instance when the sandbox program was missing.
    if (current == nullptr || sandboxed == (dynamic_cast<SandboxedPluginInstance*> (current) != nullptr))
    {
        chain.setSandboxed (index, sandboxed);
        return true;
    }

    // The new instance starts where the old one is: same plug-in, same state.
    const auto description = current->getPluginDescription();
    juce::MemoryBlock state;
    current->getStateInformation (state);
    ctx.report.pendingNotice.clear();
    std::shared_ptr<SandboxLaunch> launch;
    auto instance = createInstance (description, sandboxed, state, &launch);
    // Tested before the instance, which is null in this case too.
    if (launch != nullptr)
    {
        // The plug-in plays on here until its sandbox is ready.
        const juce::ScopedLock sl (chain.getChainLock());
        chain.slotAt (index).launch = std::move (launch);
        return true;
    }
    // The old instance is still in the slot and plays on.
    if (instance == nullptr)
        return false;
    instance->addListener (&ctx.listener);

    // Called only once the replacement exists, so a failed switch never disturbs the caller.
    beforeInstanceGoes();
    // A temporary slot that carries the old instance to disposeSlot after it has left the chain.
    ChainSlot old;
    old.instance = chain.replaceInstance (index, std::move (instance), sandboxed);
    disposeSlot (old);
    ctx.updateLatency();
    return true;
}

void SlotAssembler::cancelLaunch (int index)
{
    // Declared outside the locked scope, so that if this is the last reference the launch is
    // destroyed after the lock is released.
    std::shared_ptr<SandboxLaunch> cancelled;
    {
        const juce::ScopedLock sl (ctx.chain.getChainLock());
        cancelled = std::move (ctx.chain.slotAt (index).launch);
    }
    // Ended here, outside the lock.
}

// Looks through all slots because the message names none: slots may have moved since the launch
// began, and a cancelled launch is simply not found.
int SlotAssembler::adoptLaunchedSandboxes()
{
    int adopted = 0;
    for (int i = 0; i < ctx.chain.size(); ++i)
    {
        auto& slot = ctx.chain.slotAt (i);
        if (slot.launch == nullptr || ! slot.launch->isDone())
            continue;
        std::shared_ptr<SandboxLaunch> launch;
        {
            const juce::ScopedLock sl (ctx.chain.getChainLock());
            // The local pointer keeps the launch alive for the rest of the pass, where its
            // description and settings are still read.
            launch = std::move (slot.launch);
        }
        auto created = launch->take();
        const auto& description = launch->getDescription();
        if (created.instance == nullptr)
        {
            DiagnosticLog::appendChainRestoreLog ("SANDBOX failed: " + created.error + " | " + description.name);
            // Only a placeholder records the failure and its pause; a slot whose old instance
            // still plays keeps it unchanged.
            if (slot.instance == nullptr)
            {
                const juce::ScopedLock sl (ctx.chain.getChainLock());
                slot.sandboxEnded = created.ended;
                notePause (slot, juce::Time::getMillisecondCounter());
            }
            continue;
        }
        // Prepared for the settings of its start: the host may have changed them since.
        const auto now = ctx.loadSettings();
        if (now.sampleRate != launch->getSettings().sampleRate || now.blockSize != launch->getSettings().blockSize)
            created.instance->prepareToPlay (now.sampleRate, now.blockSize);
        created.instance->addListener (&ctx.listener);
        if (slot.instance == nullptr)
        {
            {
                const juce::ScopedLock sl (ctx.chain.getChainLock());
                slot.sandboxEnded = false;
                slot.reviveFailures = 0;
            }
            ctx.chain.adoptInstance (i, std::move (created.instance), description);
        }
        else
        {
            ChainSlot old;
            // Only sandboxed requests leave a launch, hence the true. No beforeInstanceGoes runs
            // on this path, so disposeSlot deletes an editor that is still open.
            old.instance = ctx.chain.replaceInstance (i, std::move (created.instance), true);
            disposeSlot (old);
        }
        DiagnosticLog::appendChainRestoreLog ("SANDBOX ready: " + description.name);
        ++adopted;
    }
    if (adopted > 0)
        ctx.updateLatency();
    return adopted;
}
