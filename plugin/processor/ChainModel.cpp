/*
 * Holds the chain's slots and changes them while the audio thread may be running them. Changes to
 * which slots or plug-ins there are take the structure lock first and the chain lock second; plain
 * settings take the chain lock alone, which AudioRenderer holds for a whole block. A slot with a
 * new plug-in goes through beforeSlotVisible under the chain lock, before a block can run it, and
 * each structural change ends in markChanged. Ramp numbers are kept unique among armed slots by
 * settleRampNumbers.
 */
#include "ChainModel.h"

#include "CycleClock.h"
#include "plugin/hosting/PluginTiming.h"

#include <array>

ChainModel::ChainModel (const juce::CriticalSection& lock) : chainLock (lock) {}

//============================================================================== identity
juce::String ChainModel::keyForUid (int slotUid) const
{
    return juce::String (getInstUid()) + ":" + juce::String (slotUid);
}

juce::String ChainModel::getSlotKey (int index) const
{
    return isValidIndex (index) ? keyForUid (slots[(size_t) index].slotUid) : juce::String();
}

// Splits "12:5" into instance 12 and slot 5. A missing colon or nothing before it is refused; text
// that is not a number reads as 0 and still returns true.
bool ChainModel::parseRampKey (const juce::String& key, int& keyInstUid, int& keySlotUid)
{
    const int colon = key.indexOfChar (':');
    if (colon <= 0)
        return false;
    keyInstUid = key.substring (0, colon).getIntValue();
    keySlotUid = key.substring (colon + 1).getIntValue();
    return true;
}

// A key made by another instance gives -1 even when its slot uid exists here, since slot uids
// alone do not tell instances apart.
int ChainModel::findSlotByKey (const juce::String& key) const
{
    int keyInstUid = 0, keySlotUid = 0;
    if (! parseRampKey (key, keyInstUid, keySlotUid) || keyInstUid != getInstUid())
        return -1;
    return findSlotByUid (keySlotUid);
}

int ChainModel::findSlotByUid (int uid) const
{
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].slotUid == uid)
            return (int) i;
    return -1;
}

//============================================================================== structure
int ChainModel::insert (ChainSlot&& slot, int index)
{
    if (slot.slotUid <= 0)
        slot.slotUid = takeNextUid();
    reserveUid (slot.slotUid);

    {
        // Keep this order, structure lock before chain lock, as in the other structural changes:
        // taking them the other way round could deadlock.
        const juce::ScopedLock structure (structureLock);
        const juce::ScopedLock sl (chainLock);
        if (beforeSlotVisible)
            beforeSlotVisible (slot);
        index = juce::jlimit (0, size(), index);
        // Read before the slot is moved from on the next line.
        const bool numbered = slot.rampNumber > 0;
        slots.insert (slots.begin() + index, std::move (slot));
        // The earlier slot in the chain wins a clash: a slot inserted at the front with number 3
        // keeps it, and a later armed slot that had 3 gets the lowest free number.
        if (numbered)
            settleRampNumbers();
        markChanged();
    }
    return index;
}

ChainSlot ChainModel::remove (int index)
{
    // Declared outside the locked scope, so the slot and its plug-in are handed to the caller and
    // nothing of them is destroyed under the locks. A bad index returns a default slot and marks
    // no change.
    ChainSlot removed;
    {
        const juce::ScopedLock structure (structureLock);
        const juce::ScopedLock sl (chainLock);
        if (! isValidIndex (index))
            return removed;
        removed = std::move (slots[(size_t) index]);
        slots.erase (slots.begin() + index);
        markChanged();
    }
    return removed;
}

bool ChainModel::move (int from, int to)
{
    {
        const juce::ScopedLock structure (structureLock);
        if (from == to || ! isValidIndex (from) || ! isValidIndex (to))
            return false;

        // The checks above need only the structure lock, so a move that does nothing never makes
        // the audio thread wait.
        const juce::ScopedLock sl (chainLock);
        auto moving = std::move (slots[(size_t) from]);
        slots.erase (slots.begin() + from);
        // to is the final index, counted after the erase: in A B C D, moving 0 to 2 leaves B C D
        // and then B C A D.
        slots.insert (slots.begin() + to, std::move (moving));
        markChanged();
    }
    return true;
}

// Gives an existing slot its plug-in and the identity that goes with it. The index must be valid
// and the instance already prepared, since the slot is marked prepared here and the next block may
// run it.
void ChainModel::adoptInstance (int index, std::unique_ptr<juce::AudioPluginInstance> instance,
                                const juce::PluginDescription& description)
{
    {
        const juce::ScopedLock structure (structureLock);
        const juce::ScopedLock sl (chainLock);
        auto& slot = slots[(size_t) index];
        slot.setInstance (std::move (instance));
        slot.prepared = true;
        slot.pluginUid = description.uniqueId;
        slot.pluginName = description.name;
        slot.missing = false;
        // The live plug-in holds the state from here on.
        slot.savedPluginState.clear();
        // Called after setInstance, so that the hook sees the new plug-in.
        if (beforeSlotVisible)
            beforeSlotVisible (slot);
        markChanged();
    }
}

// Swaps the plug-in but keeps the slot's name, plug-in identity and saved state, unlike
// adoptInstance. The index must be valid and the new instance already prepared.
std::unique_ptr<juce::AudioPluginInstance> ChainModel::replaceInstance (int index, std::unique_ptr<juce::AudioPluginInstance> instance,
                                                                        bool sandboxed)
{
    {
        const juce::ScopedLock structure (structureLock);
        const juce::ScopedLock sl (chainLock);
        auto& slot = slots[(size_t) index];
        auto old = std::move (slot.instance);
        slot.setInstance (std::move (instance));
        slot.prepared = true;
        // The parameter now carries the old plug-in out, so the caller decides its end after both
        // locks are released.
        instance = std::move (old);
        slot.sandboxed = sandboxed;
        if (beforeSlotVisible)
            beforeSlotVisible (slot);
        markChanged();
    }
    return instance;
}

void ChainModel::replaceAll (std::vector<ChainSlot>&& replacement)
{
    for (const auto& slot : replacement)
        reserveUid (slot.slotUid);

    const juce::ScopedLock structure (structureLock);
    const juce::ScopedLock sl (chainLock);
    if (beforeSlotVisible)
        for (auto& slot : replacement)
            beforeSlotVisible (slot);
    // From here on replacement holds the old slots; without a retireSlots handler they stay in the
    // caller's vector.
    std::swap (slots, replacement);
    // Numbers the state gives stay; a state without them (or with clashing or invalid ones)
    // gets them in chain order.
    settleRampNumbers();
    markChanged();
    if (retireSlots)
        retireSlots (std::move (replacement));
}

bool ChainModel::isSandboxed (int index) const { return isValidIndex (index) && slots[(size_t) index].sandboxed; }

// Changes the flag only; replaceInstance sets it together with the plug-in it describes.
void ChainModel::setSandboxed (int index, bool sandboxed)
{
    const juce::ScopedLock sl (chainLock);
    if (isValidIndex (index))
        slots[(size_t) index].sandboxed = sandboxed;
}

void ChainModel::markChanged() noexcept
{
    ++generation;
    requestResync();
}

bool ChainModel::anyMissing() const
{
    return std::any_of (slots.begin(), slots.end(), [] (const ChainSlot& slot) { return slot.missing; });
}

//============================================================================== getters
juce::AudioPluginInstance* ChainModel::getInstance (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].instance.get() : nullptr;
}

juce::String ChainModel::getDisplayName (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].displayName : juce::String();
}

bool ChainModel::isEnabled (int index) const { return isValidIndex (index) && slots[(size_t) index].enabled; }
bool ChainModel::isMissing (int index) const { return isValidIndex (index) && slots[(size_t) index].missing; }
int ChainModel::getUid (int index) const { return isValidIndex (index) ? slots[(size_t) index].slotUid : 0; }
bool ChainModel::isFadeEnabled (int index) const { return isValidIndex (index) && slots[(size_t) index].fadeEnabled; }
double ChainModel::getFadeInMs (int index) const { return isValidIndex (index) ? slots[(size_t) index].fadeInMs : 0.0; }

double ChainModel::getFadeOutMs (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].fadeOutMs : ChainSlot::defaultFadeOutMs;
}

float ChainModel::getCurrentMix (int index) const
{
    return isValidIndex (index) ? slots[(size_t) index].currentMix.load() : 0.0f;
}

bool ChainModel::isRampEngaged (int index) const
{
    return isValidIndex (index) && slots[(size_t) index].rampEngaged.load();
}

// Asks the plug-in directly, while totalLatencySamples reads through PluginTiming.
int ChainModel::getLatencySamples (int index) const
{
    auto* instance = getInstance (index);
    return instance != nullptr ? instance->getLatencySamples() : 0;
}

SlotLoadMeter::Figure ChainModel::updateLoad (int index)
{
    if (! isValidIndex (index))
        return {};
    auto& slot = slots[(size_t) index];
    // Turns the clock ticks that AudioRenderer gathered for this slot into a figure, using the
    // slot's own sample rate.
    return slot.load.update (slot.sampleRate, CycleClock::secondsPerTick());
}

//============================================================================== setters
void ChainModel::setEnabled (int index, bool enabled)
{
    if (! isValidIndex (index))
        return;
    const juce::ScopedLock sl (chainLock);
    slots[(size_t) index].enabled = enabled;
}

void ChainModel::setDisplayName (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    // A blank name is ignored and the old one stays.
    if (! isValidIndex (index) || trimmed.isEmpty())
        return;
    const juce::ScopedLock sl (chainLock);
    slots[(size_t) index].displayName = trimmed;
}

void ChainModel::setFadeEnabled (int index, bool on)
{
    if (! isValidIndex (index))
        return;

    const juce::ScopedLock sl (chainLock);
    auto& slot = slots[(size_t) index];
    // Setting the same value again must not restart the ramp or take away the slot's number.
    if (slot.fadeEnabled == on)
        return;

    slot.fadeEnabled = on;
    slot.rampEngaged = false;
    // Cleared first, so an old number is not kept. With 1 and 3 in use, a newly armed slot gets 2;
    // on disarming, the freed number may go to an armed slot that had none.
    slot.rampNumber = 0;
    settleRampNumbers(); // arming takes the lowest free number, disarming gives it back
    requestResync();
    // Arming fades the effect out and waits; disarming brings it back fully.
    if (on)
        slot.requestRamp (0.0f, slot.fadeOutMs);
    else
        slot.requestRamp (1.0f, slot.fadeInMs);
}

NoteTrigger ChainModel::getNoteTrigger (int index) const
{
    const juce::ScopedLock sl (chainLock);
    return isValidIndex (index) ? slots[(size_t) index].noteTrigger : NoteTrigger();
}

void ChainModel::setNoteTrigger (int index, const NoteTrigger& trigger)
{
    const juce::ScopedLock sl (chainLock);
    if (isValidIndex (index))
        slots[(size_t) index].noteTrigger = trigger;
}

void ChainModel::setNoteMomentary (int index, bool momentary)
{
    const juce::ScopedLock sl (chainLock);
    if (isValidIndex (index))
        slots[(size_t) index].noteTrigger.momentary = momentary;
}

int ChainModel::getRampNumber (int index) const { return isValidIndex (index) ? slots[(size_t) index].rampNumber : 0; }

bool ChainModel::setRampNumber (int index, int number)
{
    if (! isValidIndex (index) || number < 1 || number > ChainSlot::numRampNumbers)
        return false;
    const juce::ScopedLock sl (chainLock);
    auto& slot = slots[(size_t) index];
    if (! slot.fadeEnabled)
        return false;
    // The two slots swap: if this one has 2 and asks for 5, the holder of 5 gets 2. If this one
    // had no number, the holder drops to 0 and settleRampNumbers finds it another.
    for (auto& other : slots)
        if (other.rampNumber == number)
            other.rampNumber = slot.rampNumber;
    slot.rampNumber = number;
    settleRampNumbers();
    return true;
}

int ChainModel::findSlotByRampNumber (int number) const
{
    // 0 marks a slot without a number, so it must not match one.
    if (number < 1)
        return -1;
    for (int i = 0; i < size(); ++i)
        if (slots[(size_t) i].rampNumber == number)
            return i;
    return -1;
}

// Makes the numbers valid and unique in two passes: the first keeps each armed slot's number
// unless an earlier slot has it, the second fills the gaps in chain order. Three armed slots with
// 2, 2, 0 end as 2, 1, 3. Call it under the chain lock.
void ChainModel::settleRampNumbers()
{
    // One place more than there are numbers, so a number is its own index; place 0 is not used.
    std::array<bool, ChainSlot::numRampNumbers + 1> taken {};
    for (auto& slot : slots)
    {
        const int n = slot.rampNumber;
        const bool keeps = slot.fadeEnabled && n >= 1 && n <= ChainSlot::numRampNumbers && ! taken[(size_t) n];
        slot.rampNumber = keeps ? n : 0;
        if (keeps)
            taken[(size_t) n] = true;
    }
    int next = 1;
    for (auto& slot : slots)
    {
        if (! slot.fadeEnabled || slot.rampNumber != 0)
            continue;
        // next never goes back, as every number below it is already taken.
        while (next <= ChainSlot::numRampNumbers && taken[(size_t) next])
            ++next;
        if (next > ChainSlot::numRampNumbers)
            break; // more armed slots than host parameters: the rest are reached otherwise
        slot.rampNumber = next;
        taken[(size_t) next] = true;
    }
}

void ChainModel::setFadeInMs (int index, double ms)
{
    if (! isValidIndex (index))
        return;
    const juce::ScopedLock sl (chainLock);
    slots[(size_t) index].fadeInMs = ChainSlot::clampFadeMs (ms);
}

void ChainModel::setFadeOutMs (int index, double ms)
{
    if (! isValidIndex (index))
        return;
    const juce::ScopedLock sl (chainLock);
    slots[(size_t) index].fadeOutMs = ChainSlot::clampFadeMs (ms);
}

bool ChainModel::requestEngaged (int index, bool engage)
{
    if (! isValidIndex (index))
        return false;
    const juce::ScopedLock sl (chainLock);
    // The slot itself decides whether the request is taken, and its answer is passed on.
    return slots[(size_t) index].requestEngaged (engage);
}

// A faded-out slot still counts, because the renderer goes on delaying its signal; a disabled one
// does not. With latencies of 256, 64 (disabled) and 100 the total is 356. The lock is re-entrant,
// so AudioRenderer::refreshDelays can call this while holding it.
int ChainModel::totalLatencySamples() const
{
    int total = 0;
    const juce::ScopedLock sl (chainLock);
    for (const auto& slot : slots)
        if (slot.instance != nullptr && slot.enabled)
            total += PluginTiming::latencySamples (*slot.instance, slot.sampleRate);
    return total;
}

double ChainModel::totalTailSeconds() const
{
    double total = 0.0;
    const juce::ScopedLock sl (chainLock);
    for (const auto& slot : slots)
        if (slot.instance != nullptr && slot.enabled)
            total = PluginTiming::addTails (total, PluginTiming::tailSeconds (*slot.instance));
    return total;
}

// Returns a copy, so the caller can read it after the lock is released.
std::vector<MacroTarget> ChainModel::getMacroTargets (int index) const
{
    const juce::ScopedLock sl (chainLock);
    return isValidIndex (index) ? slots[(size_t) index].macroTargets : std::vector<MacroTarget>();
}

void ChainModel::setMacroTargets (int index, const std::vector<MacroTarget>& targets)
{
    const juce::ScopedLock sl (chainLock);
    if (! isValidIndex (index))
        return;
    auto& kept = slots[(size_t) index].macroTargets;
    kept = targets;
    // The pointers that came with the copy may belong to another plug-in instance, so each target
    // starts again as not looked up.
    for (auto& target : kept)
    {
        target.parameter = nullptr;
        target.lookedUp = false;
    }
}
