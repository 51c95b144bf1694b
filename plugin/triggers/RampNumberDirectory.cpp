/*
 * Keeps one process-wide map from instance to its ramp entries; publish, withdraw and numberFor
 * each hold the same lock for their whole body, so a lookup sees a complete list, never a
 * half-replaced one.
 */
#include "RampNumberDirectory.h"

#include <map>
#include <mutex>

namespace
{
struct Directory
{
    std::mutex lock;
    std::map<int, std::vector<RampNumberDirectory::Entry>> byInstance;
};

Directory& directory()
{
    // Built on first use, which C++ makes thread-safe and independent of static initialisation
    // order.
    static Directory d;
    return d;
}
} // namespace

void RampNumberDirectory::publish (int instUid, const std::vector<Entry>& entries)
{
    auto& d = directory();
    const std::lock_guard<std::mutex> guard (d.lock);
    d.byInstance[instUid] = entries;
}

void RampNumberDirectory::withdraw (int instUid)
{
    auto& d = directory();
    const std::lock_guard<std::mutex> guard (d.lock);
    d.byInstance.erase (instUid);
}

int RampNumberDirectory::numberFor (int instUid, int slotUid)
{
    auto& d = directory();
    const std::lock_guard<std::mutex> guard (d.lock);
    // find, not operator[], so asking about an unknown instance adds no empty list.
    const auto found = d.byInstance.find (instUid);
    if (found == d.byInstance.end())
        return 0;
    for (const auto& e : found->second)
        if (e.slotUid == slotUid)
            return e.number;
    return 0;
}
