/*
 * Builds a town from its row in the rule tables. The creating side calls createRecords(), while a
 * reading side gets its data part from attachDataPart(); both then go through apply(). That
 * initializes the town, sets its flags, lays the map, joins world and guild and places the
 * approach. The flags have to be set before the approach, which depends on one of them.
 */
#include "shared/DbAction/Town/DbActionTownCreateTown.h"

#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/TownData.h"
#include "shared/Map/NavMap.h"
#include "shared/Roads/InitialRoads.h"
#include "shared/Roads/TownAreas.h"

namespace Shared {

namespace {

constexpr std::uint8_t kResidentMayor = 255;
constexpr std::uint32_t kOwnTownRank = 1;
constexpr std::uint32_t kPlayerTownRank = 0;

} // namespace

DbActionTownCreateTown::DbActionTownCreateTown(Database::World* world, Database::Trader* resident,
                                               std::uint8_t townIndex)
    : m_world(world), m_resident(resident), m_townIndex(townIndex)
{
}

// Town and data part refer to each other, so both links are cut here, along with the one to the
// world. A town found in its world's list keeps them, and so does one that has since been given
// another data part. A missing world counts as not joined.
DbActionTownCreateTown::~DbActionTownCreateTown()
{
    if (!m_town || !m_dataPart || m_town->dataPart.get() != m_dataPart.get()) {
        return;
    }
    const Database::World* world = m_dataPart->world.get();
    if (world == nullptr || !Database::contains(world->towns(), m_town.get())) {
        m_town->dataPart = nullptr;
        m_dataPart->owner = nullptr;
        m_dataPart->world = nullptr;
    }
}

void DbActionTownCreateTown::createRecords()
{
    m_town = Core::makeRef<Database::Town>();
    m_market = Core::makeRef<Database::TradeContainer>();
    m_dataPart = Core::makeRef<Database::HideoutData>();
    m_guild = Core::makeRef<Database::Guild>();
}

void DbActionTownCreateTown::setUpTownMap(Database::Town& town, const Shared::TownMapData& tables)
{
    // Each town owns a block of kWallsPerTown entries: town 2 with k 1 reads entry 2 *
    // kWallsPerTown + 1. Entries past the end of a short table are skipped.
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = std::size_t{town.index} * Shared::TownMapData::kWallsPerTown + k;
        if (at < tables.wallSplines.size()) {
            town.map.attachGateSpline(tables.wallSplines[at].get());
        }
    }
    DbAccessRoads::createTownAreas(town, tables);
    DbAccessRoads::createInitialRoads(town, tables);
    town.map.updateCentre();
    DbAccessRoads::createPredefinedSiteLots(town, tables);
}

// The data part is not among the fields on the wire, so the reader makes its own. fields() calls
// this last, because the world and the town index must have been read by then.
void DbActionTownCreateTown::attachDataPart()
{
    m_dataPart = Core::makeRef<Database::HideoutData>();
    m_town->attachData(m_world.get(), m_townIndex, m_dataPart.get());
}

void DbActionTownCreateTown::apply(const DataMgr& rules, const NavMap& navMap)
{
    // An index outside the table leaves the town untouched, and it never joins the world.
    if (!m_town || m_townIndex >= rules.towns.size()) {
        return;
    }
    const TownData& row = rules.towns[m_townIndex];
    Database::Town& town = *m_town;
    town.initialize(m_world.get(), m_market.get(), m_townIndex, static_cast<std::uint8_t>(row.region), row.climate,
                    m_dataPart.get());
    // The town's rank word: 1 for a town without a resident trader, 0 for a player's town.
    town.setRankValue(m_resident ? kPlayerTownRank : kOwnTownRank);
    std::uint32_t flags = 0;
    flags |= (row.townFlags & TownData::kFlagRiver) != 0 ? Database::Town::kRiverTown : 0;
    flags |= (row.townFlags & TownData::kFlagImport) != 0 ? Database::Town::kImportTown : 0;
    flags |= (row.townFlags & TownData::kFlagNoHarbour) != 0 ? Database::Town::kNoHarbour : 0;
    // This flag comes from the row's neighbour list, not from its townFlags bits.
    flags |= !row.landNeighbours.isEmpty() ? Database::Town::kLandNeighbours : 0;
    flags |= (row.townFlags & TownData::kFlagClosedWall) != 0 ? Database::Town::kClosedWall : 0;
    town.addFlags(flags);
    setUpTownMap(town, rules.townMaps);
    if (m_world) {
        m_world->addTown(m_town.get());
    }
    if (m_guild) {
        m_guild->setTown(m_town.get());
        town.attachGuild(m_guild.get());
    }
    MapPoint approach{static_cast<std::uint16_t>(row.approachX), static_cast<std::uint16_t>(row.approachY)};
    if ((town.stickyFlags() & Database::Town::kNoHarbour) == 0) {
        navMap.snapToWater(approach);
    }
    town.mapNode.setPosition(approach.x, approach.y, approach);
    // byteB is the day counter (change group 0x400) that the town's daily building rules count up to 10.
    town.setByteB(0);
    // With a resident the second value is 255, without one it is 0, and the status flag follows
    // the same test.
    town.setResidentTrader(m_resident.get(), m_resident ? kResidentMayor : 0);
    town.status.setFlags(kResidentStatus, m_resident.get() != nullptr);
}

} // namespace Shared
