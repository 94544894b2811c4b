/*
 * Filters the chronicle by each entry's age against its kind's lifetime, then by count.
 */
#include "database/World/Chronicle.h"

#include <algorithm>

namespace Database {

void Chronicle::prune(std::span<const std::uint32_t> lifetimes, std::uint32_t now)
{
    std::erase_if(entries, [&](const ChronicleEntry& entry) {
        const std::uint32_t lifetime = entry.kind < lifetimes.size() ? lifetimes[entry.kind] : 0;
        // The unsigned difference wraps for a step after now, so such an entry counts as old.
        return !(now - entry.step < lifetime);
    });
    if (entries.size() > kMaxEntries) {
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kMaxEntries));
    }
}

} // namespace Database
