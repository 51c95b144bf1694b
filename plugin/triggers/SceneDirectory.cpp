/*
 * Keeps a process-wide list of instances with their scenes and recall functions, guarded by one
 * mutex. Instances publish and withdraw themselves by instUid; readers get copies from entries,
 * then pass an instUid and scene number to recall, which runs the stored function after releasing
 * the lock.
 */
#include "SceneDirectory.h"

#include <algorithm>
#include <mutex>

namespace
{
struct SceneEntry
{
    SceneDirectory::Instance instance;
    SceneDirectory::RecallFn recall;
};

struct SceneRegistry
{
    std::mutex lock;
    std::vector<SceneEntry> entries;

    // Call with the lock held and drop the pointer before releasing it: a later push_back or erase
    // can move the entries.
    SceneEntry* find (int instUid)
    {
        for (auto& e : entries)
            if (e.instance.instUid == instUid)
                return &e;
        return nullptr;
    }
};

SceneRegistry& registry()
{
    static SceneRegistry r;
    return r;
}
} // namespace

void SceneDirectory::publish (const Instance& instance, RecallFn recall)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    if (auto* entry = r.find (instance.instUid))
    {
        // Updated in place, so republishing keeps the instance's position in the list.
        entry->instance = instance;
        entry->recall = std::move (recall);
        return;
    }
    r.entries.push_back ({ instance, std::move (recall) });
}

void SceneDirectory::withdraw (int instUid)
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    r.entries.erase (std::remove_if (r.entries.begin(), r.entries.end(),
                                     [instUid] (const SceneEntry& e) { return e.instance.instUid == instUid; }),
                     r.entries.end());
}

std::vector<SceneDirectory::Instance> SceneDirectory::entries()
{
    auto& r = registry();
    const std::lock_guard<std::mutex> guard (r.lock);
    std::vector<Instance> result;
    for (const auto& e : r.entries)
        if (! e.instance.scenes.empty())
            result.push_back (e.instance);
    return result;
}

bool SceneDirectory::recall (int instUid, int sceneNumber)
{
    // A copy, so the call below does not depend on the entry still existing.
    RecallFn fn;
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        if (auto* entry = r.find (instUid))
            fn = entry->recall;
    }
    if (! fn)
        return false;
    fn (sceneNumber); // outside the lock: the instance publishes again from its recall
    return true;
}
