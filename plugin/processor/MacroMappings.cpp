/*
 * Edits the macro targets stored in the chain's slots and binds each one to a live parameter.
 * Edits find their slot by uid and change its target list under the chain lock, because the audio
 * thread walks the same list. Binding is a separate step, lookUp, run after a target is added and
 * on each timer tick, which also reports whether targets exist at all.
 */
#include "MacroMappings.h"

namespace
{
juce::AudioProcessorParameter* parameterWithId (juce::AudioPluginInstance& instance, const juce::String& id)
{
    for (auto* parameter : instance.getParameters())
        if (MacroTarget::idOf (*parameter) == id)
            return parameter;
    return nullptr;
}
} // namespace

MacroMappings::MacroMappings (ChainModel& c) : chain (c)
{
    startTimerHz (10);
}

MacroMappings::~MacroMappings() { stopTimer(); }

// The pointer goes into the slot's vector, so it is valid only until a target is added or removed;
// the editing callers hold the chain lock while using it.
MacroTarget* MacroMappings::find (int index, int macro, const juce::String& parameterId)
{
    for (auto& target : chain.slotAt (index).macroTargets)
        if (target.macro == macro && target.parameterId == parameterId)
            return &target;
    return nullptr;
}

bool MacroMappings::add (int slotUid, int macro, const juce::String& parameterId)
{
    const int index = chain.findSlotByUid (slotUid);
    if (index < 0 || ! MacroTarget::isMacroNumber (macro) || parameterId.isEmpty())
        return false;
    {
        // push_back may reallocate the vector, which must not happen while a block iterates it.
        // The scope ends before lookUp so that its parameter search runs without the lock.
        const juce::ScopedLock sl (chain.getChainLock());
        // Learning the same parameter again adds no duplicate. It also comes before the room
        // check, so it succeeds on a slot already holding maxPerSlot targets.
        if (auto* known = find (index, macro, parameterId))
        {
            known->minValue = 0.0f;
            known->maxValue = 1.0f;
            return true;
        }
        auto& targets = chain.slotAt (index).macroTargets;
        if ((int) targets.size() >= MacroTarget::maxPerSlot)
            return false;
        MacroTarget target;
        target.macro = macro;
        target.parameterId = parameterId;
        targets.push_back (target);
    }
    lookUp();
    return true;
}

void MacroMappings::remove (int slotUid, int macro, const juce::String& parameterId)
{
    const int index = chain.findSlotByUid (slotUid);
    if (index < 0)
        return;
    const juce::ScopedLock sl (chain.getChainLock());
    auto& targets = chain.slotAt (index).macroTargets;
    targets.erase (std::remove_if (targets.begin(), targets.end(), [&] (const MacroTarget& t) {
                       return t.macro == macro && t.parameterId == parameterId;
                   }),
                   targets.end());
}

bool MacroMappings::setRange (int slotUid, int macro, const juce::String& parameterId, double minValue, double maxValue)
{
    // Ends outside the range are clamped, so 1.5 becomes 1.0, while NaN or infinity gives no value
    // and the edit is refused. With 0.8 and 0.2, a macro at 0.25 yields 0.65.
    const auto low = MacroTarget::validEnd (minValue), high = MacroTarget::validEnd (maxValue);
    const int index = chain.findSlotByUid (slotUid);
    if (index < 0 || ! low || ! high)
        return false;
    const juce::ScopedLock sl (chain.getChainLock());
    auto* target = find (index, macro, parameterId);
    if (target == nullptr)
        return false;
    target->minValue = *low;
    target->maxValue = *high;
    return true;
}

std::vector<MacroMappings::Entry> MacroMappings::list (int macro) const
{
    std::vector<Entry> entries;
    for (int i = 0; i < chain.size(); ++i)
    {
        const auto& slot = chain.slotAt (i);
        for (const auto& target : slot.macroTargets)
        {
            if (target.macro != macro)
                continue;
            Entry e;
            e.slotUid = slot.slotUid;
            e.slotName = slot.displayName;
            e.parameterId = target.parameterId;
            e.minValue = target.minValue;
            e.maxValue = target.maxValue;
            e.found = target.parameter != nullptr;
            // A target without a live parameter, such as one on a placeholder, is listed under its
            // saved ID.
            e.parameterName = e.found ? target.parameter->getName (64) : target.parameterId;
            entries.push_back (e);
        }
    }
    return entries;
}

void MacroMappings::lookUp()
{
    bool anyTargets = false;
    for (int i = 0; i < chain.size(); ++i)
    {
        auto& slot = chain.slotAt (i);
        // Counted before the instance check, so a placeholder's targets count as well.
        anyTargets = anyTargets || ! slot.macroTargets.empty();
        if (slot.instance == nullptr)
            continue;
        // Found outside the lock (names are compared one by one); instances change only on
        // this thread, so what is found still holds when it is set.
        std::vector<std::pair<size_t, juce::AudioProcessorParameter*>> found;
        // Indices are kept rather than pointers; they stay valid because targets are added and
        // removed only on this thread.
        for (size_t t = 0; t < slot.macroTargets.size(); ++t)
            if (! slot.macroTargets[t].lookedUp)
                found.emplace_back (t, parameterWithId (*slot.instance, slot.macroTargets[t].parameterId));
        if (found.empty())
            continue;
        const juce::ScopedLock sl (chain.getChainLock());
        for (const auto& [t, parameter] : found)
        {
            slot.macroTargets[t].parameter = parameter;
            // Set even when the parameter was not found, otherwise every tick would compare all
            // the IDs again.
            slot.macroTargets[t].lookedUp = true;
        }
    }
    if (onLookedUp)
        onLookedUp (anyTargets);
}
