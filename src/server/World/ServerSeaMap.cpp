/*
 * Keeps the table of goods on their way to each town in step with the sea map, and works out the
 * wear of each ship type per step. Convoys and treks are counted when they are placed on the map
 * and taken off again before the base class removes them. For a counted convoy the table remembers
 * the town and the amounts, so taking it off is exact even if its cargo changed; a trek is taken
 * off by the goods it carries at that moment. A separate list holds the convoys that are entering
 * a port but still lie on the map.
 */
#include "server/World/ServerSeaMap.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/SeaMapIndex.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Server {

namespace {

// A ship's wear in a storm: 128/250 of its maximum hit points, in 1/32768 of a hit point per step.
constexpr std::uint64_t kStormWearNumerator = 128;
constexpr std::uint64_t kStormWearDenominator = 250;
// Outside storms a ship wears a quarter of that.
constexpr std::uint16_t kCalmWearDivisor = 4;

const Database::Town* targetTownOf(const Database::Trek& trek)
{
    // The record a trek heads for need not be a town. The cast gives null for another kind, or for
    // no record, and such a trek is left uncounted.
    return dynamic_cast<const Database::Town*>(trek.recordX());
}

using Amounts = std::array<std::uint32_t, Database::kGoodCount>;

Amounts amountsOf(const Database::GoodsContainer& goods)
{
    Amounts amounts{};
    for (std::uint32_t good = 0; good < amounts.size(); ++good) {
        amounts[good] = goods.amount(good);
    }
    return amounts;
}

void addAmounts(IncomingGoods::Entry& entry, const Amounts& goods)
{
    ++entry.count;
    for (std::uint32_t good = 0; good < entry.amounts.size(); ++good) {
        // The sum is formed in 64 bits and held at the 32-bit maximum. Without that, 4294967000 +
        // 500 would wrap to 204 instead of staying at 4294967295.
        const std::uint64_t sum = std::uint64_t{entry.amounts[good]} + goods[good];
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
        entry.amounts[good] = static_cast<std::uint32_t>(std::min(sum, kMost));
    }
}

// Both subtractions stop at zero, since an entry may have been reset while a convoy was still
// counted for it. An entry of 30 less 50 gives 0, not a huge unsigned number.
void subtractAmounts(IncomingGoods::Entry& entry, const Amounts& goods)
{
    if (entry.count > 0) {
        --entry.count;
    }
    for (std::uint32_t good = 0; good < entry.amounts.size(); ++good) {
        entry.amounts[good] -= std::min(entry.amounts[good], goods[good]);
    }
}

IncomingGoods::Entry& entryFor(IncomingGoods& incoming, std::uint8_t townIndex)
{
    // Town index 40 in a table of 40 entries grows it to 41. Growth can move the entries, so a
    // returned reference must not be kept across another call.
    if (incoming.entries.size() <= townIndex) {
        incoming.entries.resize(std::size_t{townIndex} + 1);
    }
    return incoming.entries[townIndex];
}

} // namespace

void ServerSeaMap::initialize(ServerData& server, Database::World* world)
{
    m_server = &server;
    // The world must be attached before the recount, which reads the map's index and counts
    // nothing while there is none.
    attachWorld(world);
    rebuildIncoming();
    buildWearTables();
}

Database::World* ServerSeaMap::world() const { return index() != nullptr ? index()->world() : nullptr; }

void ServerSeaMap::clear()
{
    attachWorld(nullptr);
    // The incoming table, the convoy records and the port list go together, because the latter two
    // point to convoys of the world just detached. The wear tables depend on the rules alone and
    // stay.
    m_incoming = {};
    m_counted.clear();
    m_puttingIntoPort.clear();
}

void ServerSeaMap::buildWearTables()
{
    const auto& types = rules().shipTypes;
    m_wear.assign(types.size(), kUnknownTypeWear);
    m_stormWear.assign(types.size(), kUnknownTypeWear);
    for (std::size_t type = 0; type < types.size(); ++type) {
        // With maxHp 1000 the storm wear is 1000 * 128 / 250 = 512 and the calm wear 512 / 4 =
        // 128. The limit below takes effect from a maxHp of 128000 on.
        const std::uint64_t storm = std::uint64_t{types[type].maxHp} * kStormWearNumerator / kStormWearDenominator;
        // A hit-point maximum far beyond the data's keeps the largest wear the table can hold.
        constexpr std::uint64_t kMost = std::numeric_limits<std::uint16_t>::max();
        const auto wear = static_cast<std::uint16_t>(std::min(storm, kMost));
        m_stormWear[type] = wear;
        m_wear[type] = static_cast<std::uint16_t>(wear / kCalmWearDivisor);
    }
}

std::uint16_t ServerSeaMap::wearPerStep(std::uint8_t shipType) const
{
    return shipType < m_wear.size() ? m_wear[shipType] : kUnknownTypeWear;
}

std::uint16_t ServerSeaMap::stormWearPerStep(std::uint8_t shipType) const
{
    return shipType < m_stormWear.size() ? m_stormWear[shipType] : kUnknownTypeWear;
}

void ServerSeaMap::rebuildIncoming()
{
    m_incoming.entries.assign(rules().towns.size(), IncomingGoods::Entry{});
    // The convoy records are dropped along with the totals. An old record would make the next
    // registration subtract amounts that the new entries do not contain.
    m_counted.clear();
    m_incoming.convoyCount = 0;
    m_incoming.trekCount = 0;
    const Shared::SeaMapIndex* map = index();
    if (map == nullptr) {
        return;
    }
    const auto& convoys = map->convoys();
    for (auto it = convoys.rbegin(); it != convoys.rend(); ++it) {
        if (*it) {
            registerIncoming(**it);
        }
    }
    for (const auto& trek : map->objects()) {
        if (trek) {
            registerTrek(*trek);
        }
    }
}

void ServerSeaMap::resetIncomingEntry(std::uint8_t townIndex)
{
    entryFor(m_incoming, townIndex) = IncomingGoods::Entry{};
}

void ServerSeaMap::registerIncoming(const Database::Convoy& convoy)
{
    // Taking off the old count comes before the checks below, so a convoy that has lost its target
    // town or its cargo container ends up uncounted.
    unregisterIncoming(convoy);
    const Database::Town* target = convoy.getTargetTown();
    const Database::GoodsContainer* cargo = convoy.cargo();
    if (target == nullptr || cargo == nullptr) {
        return;
    }
    CountedConvoy counted{target->index, {}};
    for (std::uint32_t good = 0; good < counted.amounts.size(); ++good) {
        counted.amounts[good] = cargo->amount(good);
    }
    addAmounts(entryFor(m_incoming, counted.townIndex), counted.amounts);
    ++m_incoming.convoyCount;
    // The key is the convoy's address, so the record must go before the convoy does; removeConvoy
    // sees to that.
    m_counted.emplace(&convoy, counted);
}

void ServerSeaMap::unregisterIncoming(const Database::Convoy& convoy)
{
    const auto it = m_counted.find(&convoy);
    if (it == m_counted.end()) {
        return;
    }
    subtractAmounts(entryFor(m_incoming, it->second.townIndex), it->second.amounts);
    if (m_incoming.convoyCount > 0) {
        --m_incoming.convoyCount;
    }
    m_counted.erase(it);
}

// Unlike a convoy, a trek leaves no record of what was counted: each call adds its goods once
// more, and unregisterTrek relies on target and goods being those that were added.
void ServerSeaMap::registerTrek(const Database::Trek& trek)
{
    const Database::Town* target = targetTownOf(trek);
    const Database::GoodsContainer* goods = trek.cargo();
    if (target == nullptr || goods == nullptr) {
        return;
    }
    addAmounts(entryFor(m_incoming, target->index), amountsOf(*goods));
    ++m_incoming.trekCount;
}

void ServerSeaMap::unregisterTrek(const Database::Trek& trek)
{
    const Database::Town* target = targetTownOf(trek);
    const Database::GoodsContainer* goods = trek.cargo();
    if (target == nullptr || goods == nullptr || target->index >= m_incoming.entries.size()) {
        return;
    }
    subtractAmounts(m_incoming.entries[target->index], amountsOf(*goods));
    if (m_incoming.trekCount > 0) {
        --m_incoming.trekCount;
    }
}

void ServerSeaMap::addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading)
{
    if (convoy != nullptr) {
        registerIncoming(*convoy);
    }
    Shared::SeaMap::addConvoy(convoy, cell, heading);
}

void ServerSeaMap::leavePort(Database::Convoy* convoy)
{
    if (convoy != nullptr) {
        registerIncoming(*convoy);
    }
    Shared::SeaMap::leavePort(convoy);
}

void ServerSeaMap::addConvoyAtBattle(Database::Convoy* convoy, Database::SeaBattle* battle)
{
    if (convoy != nullptr) {
        registerIncoming(*convoy);
    }
    Shared::SeaMap::addConvoyAtBattle(convoy, battle);
}

void ServerSeaMap::removeConvoy(Database::Convoy* convoy)
{
    if (convoy != nullptr) {
        unregisterIncoming(*convoy);
        // The mark ends when the convoy leaves the map, so the list keeps no pointer to it.
        std::erase(m_puttingIntoPort, convoy);
    }
    Shared::SeaMap::removeConvoy(convoy);
}

bool ServerSeaMap::isPuttingIntoPort(const Database::Convoy& convoy) const
{
    return convoy.mover().isLinked() &&
           std::find(m_puttingIntoPort.begin(), m_puttingIntoPort.end(), &convoy) != m_puttingIntoPort.end();
}

void ServerSeaMap::notePuttingIntoPort(const Database::Convoy& convoy)
{
    if (!isPuttingIntoPort(convoy)) {
        m_puttingIntoPort.push_back(&convoy);
    }
}

void ServerSeaMap::addObject(Database::Trek* trek, Database::SeaMapCell cell, float heading)
{
    if (trek != nullptr) {
        registerTrek(*trek);
    }
    Shared::SeaMap::addObject(trek, cell, heading);
}

void ServerSeaMap::removeObject(Database::Trek* trek)
{
    // The link to the map tells that the trek is still placed. It is tested before the base class
    // removes the trek, so a second removal does not subtract its goods twice.
    if (trek != nullptr && trek->mover().isLinked()) {
        unregisterTrek(*trek);
    }
    Shared::SeaMap::removeObject(trek);
}

void ServerSeaMap::routeFinished(Database::Convoy* convoy)
{
    if (convoy != nullptr) {
        onArrival(*convoy);
    }
}

} // namespace Server
