#pragma once

#include "ChainModel.h"

#include <deque>
#include <functional>
#include <utility>

/** The user's edits of the chain, undone and redone one step at a time. Each edit records
    itself after it happened, as the pair of calls that undo and redo it; those run through
    the same operations the user's edit took, and nothing they change is recorded again.
    Steps name slots by uid, so they follow a slot that moved or came back.

    Consecutive changes of one field of one slot (a slider's drag) merge into one step while
    they come less than mergeMs apart. A step recorded after an undo drops what could have
    been redone; the oldest steps go beyond maxSteps.

    Threads: message thread only. */
class EditHistory
{
public:
    static constexpr size_t maxSteps = 200;
    static constexpr juce::uint32 mergeMs = 1000;

    struct Step
    {
        juce::String name;
        std::function<void()> undo, redo;
    };

    /** Ends an edit when it goes out of scope: records it if it changed something. */
    class Scope
    {
    public:
        explicit Scope (std::function<void()> end) : onEnd (std::move (end)) {}
        Scope (Scope&& other) noexcept : onEnd (std::exchange (other.onEnd, nullptr)) {}
        ~Scope()
        {
            if (onEnd)
                onEnd();
        }

    private:
        std::function<void()> onEnd;
        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    explicit EditHistory (const ChainModel& chainToUse) : chain (chainToUse) {}

    /** An edit that has happened. Steps with the same non-empty mergeKey merge (see above). */
    void record (Step step, const juce::String& mergeKey = {});

    /** Records the change a setter makes to one slot's value, read with get (index) before
        and after: the step sets the value back with set (index, value). */
    template <typename Get, typename Set>
    [[nodiscard]] Scope slotEdit (int index, const juce::String& name, Get get, Set set, bool merge = false)
    {
        if (applying || ! chain.isValidIndex (index))
            return Scope ({});
        const int uid = chain.getUid (index);
        return Scope ([this, uid, name, get, set, merge, before = get (index)] {
            if (const int at = chain.findSlotByUid (uid); at >= 0)
                recordSlotValue (uid, name, before, get (at), set, merge);
        });
    }

    /** A slot's value that went from before to after: the step sets it with set (index, value). */
    template <typename Value, typename Set>
    void recordSlotValue (int uid, const juce::String& name, const Value& before, const Value& after, Set set, bool merge = false)
    {
        if (after == before)
            return;
        auto apply = [this, uid, set] (const Value& value) {
            if (const int i = chain.findSlotByUid (uid); i >= 0)
                set (i, value);
        };
        record ({ name, [apply, before] { apply (before); }, [apply, after] { apply (after); } },
                merge ? name + ":" + juce::String (uid) : juce::String());
    }

    bool undo();
    bool redo();
    bool canUndo() const noexcept { return ! done.empty(); }
    bool canRedo() const noexcept { return ! undone.empty(); }
    juce::String getUndoName() const { return done.empty() ? juce::String() : done.back().step.name; }
    juce::String getRedoName() const { return undone.empty() ? juce::String() : undone.back().name; }
    int getNumUndoSteps() const noexcept { return (int) done.size(); }
    /** Whether an undo or redo is running: what it changes is not an edit. */
    bool isApplying() const noexcept { return applying; }
    /** The history starts again (a host's restore makes another chain). */
    void clear();

private:
    struct Done
    {
        Step step;
        juce::String mergeKey;
        juce::uint32 atMs = 0;
    };

    const ChainModel& chain;
    std::deque<Done> done;
    std::vector<Step> undone;
    bool applying = false;
};
