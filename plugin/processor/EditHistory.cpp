#include "EditHistory.h"

void EditHistory::record (Step step, const juce::String& mergeKey)
{
    if (applying)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    undone.clear();
    if (! done.empty() && mergeKey.isNotEmpty() && done.back().mergeKey == mergeKey && now - done.back().atMs < mergeMs)
    {
        // One drag is one step: it undoes to where the drag began and redoes to where it ended.
        done.back().step.redo = std::move (step.redo);
        done.back().atMs = now;
        return;
    }
    done.push_back ({ std::move (step), mergeKey, now });
    while (done.size() > maxSteps)
        done.pop_front();
}

bool EditHistory::undo()
{
    if (applying || done.empty())
        return false;
    auto step = std::move (done.back().step);
    done.pop_back();
    const juce::ScopedValueSetter<bool> guard (applying, true);
    step.undo();
    undone.push_back (std::move (step));
    return true;
}

bool EditHistory::redo()
{
    if (applying || undone.empty())
        return false;
    auto step = std::move (undone.back());
    undone.pop_back();
    {
        const juce::ScopedValueSetter<bool> guard (applying, true);
        step.redo();
    }
    // A redone step never merges with the edit that follows it.
    done.push_back ({ std::move (step), {}, 0 });
    return true;
}

void EditHistory::clear()
{
    done.clear();
    undone.clear();
}
