/*
 * Passes chronicle and name calls on to the members that hold the data, so that outside callers,
 * who get both only as const, change them through the world.
 */
#include "database/World.h"

#include "database/Flotsam.h"
#include "database/SeaBattle.h"
#include "database/Storm.h"
#include "database/Town.h"
#include "database/TrekBattle.h"

namespace Database {

// Defined here, where the record types of the lists are complete.
World::World() = default;
World::~World() = default;

void World::addChronicleEntry(const ChronicleEntry& entry) { m_chronicle.add(entry); }

void World::pruneChronicle(std::span<const std::uint32_t> lifetimes, std::uint32_t now)
{
    m_chronicle.prune(lifetimes, now);
}

void World::resetNameUsage(const std::array<NameUsage::Counts, NameUsage::kRegionCount>& counts, std::uint32_t extra)
{
    m_nameUsage.reset(counts, extra);
}

NameBytes World::useName(std::uint32_t region, std::uint32_t firstName, std::uint32_t familyName)
{
    return m_nameUsage.use(region, firstName, familyName);
}

} // namespace Database
