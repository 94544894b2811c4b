/*
 * Puts a new building into a town. The constructor makes the records, setNeighbour() and setSite()
 * fill in the row and the place, and execute() joins everything: construction, office, town,
 * neighbour links, then road and edge. execute() adds to lists, so running it twice on one action
 * would enter the building twice in the office.
 */
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"

#include "database/GameNumbers.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Roads/RoadQueries.h"

namespace Shared {

namespace BuildingType = Database::BuildingType;

namespace {

// A farm standing alone starts at upgrade level 1.
constexpr std::uint8_t kLoneFarmLevel = 1;
constexpr std::uint16_t kFrontMiddle = 255;

} // namespace

DbActionTownCreateBuilding::DbActionTownCreateBuilding(Database::Town* town, Database::Office* office,
                                                       bool underConstruction, const Database::Pose& pose,
                                                       std::uint8_t type, std::uint16_t road, std::uint16_t edge,
                                                       std::int32_t value)
    : m_building(Core::makeRef<Database::Building>()), m_town(town), m_office(office),
      m_construction(underConstruction ? Database::BuildingConstruction::create() : nullptr), m_pose(pose),
      m_type(type), m_road(road), m_edge(edge), m_value(value)
{
}

void DbActionTownCreateBuilding::setNeighbour(std::size_t k, Database::Building* building, std::uint8_t slotOfNew,
                                              std::uint8_t slotOfNeighbour)
{
    if (k >= m_neighbours.size()) {
        return;
    }
    if (slotOfNew >= kNoSlot) {
        // The wire carries a neighbour only with a link that takes the new building: without one
        // the clients read neither the neighbour nor the second slot, so the server keeps neither.
        m_neighbours[k] = {nullptr, slotOfNew, kNoSlot};
        return;
    }
    m_neighbours[k] = {building, slotOfNew, slotOfNeighbour};
}

void DbActionTownCreateBuilding::setSite(const Database::Pose& pose, std::uint16_t road, std::uint16_t edge)
{
    m_pose = pose;
    m_road = road;
    m_edge = edge;
}

void DbActionTownCreateBuilding::execute(ActionContext& context)
{
    if (!m_building || !m_town) {
        return;
    }
    Database::Building& building = *m_building;
    building.initialize(m_town.get(), m_office.get(), m_construction.get(), m_pose, m_type,
                        static_cast<std::uint32_t>(m_value));
    // The construction exists only for a building that is not finished yet. It points back at
    // building and town, and the town lists it once.
    if (m_construction) {
        m_construction->building = m_building;
        m_construction->town = m_town;
        Database::appendUnique(m_town->constructions, m_construction.get());
    }
    if (m_office) {
        m_office->buildings.emplace_back(m_building.get());
    }
    m_town->addBuilding(m_building.get());
    // Taken from the streets as they are now; DbActionTownConstructWall sets the flag later for
    // plots that a rebuilt street area reaches.
    building.setOnStreet(m_town->map.hitsStreet(building.plot));
    bool neighboured = false;
    // Each direction has its own slot: with slotOfNew 1 and slotOfNeighbour 2, the neighbour's
    // link 1 takes the new building and the new building's link 2 takes the neighbour. A slot of 3
    // or more leaves that direction unlinked.
    for (const Neighbour& n : m_neighbours) {
        if (!n.building) {
            continue;
        }
        neighboured = true;
        if (n.slotOfNew < kNoSlot) {
            n.building->setLink(m_building.get(), n.slotOfNew);
        }
        if (n.slotOfNeighbour < kNoSlot) {
            building.setLink(n.building.get(), n.slotOfNeighbour);
        }
    }
    // The type is compared first because it indexes goodsFlags, which is read only for production
    // types.
    if (m_type <= BuildingType::kLastProduction && !neighboured &&
        (context.rules().tradeSystem.goodsFlags[m_type] & TradeSystemData::kGoodFarm) != 0) {
        building.setState(kLoneFarmLevel);
    }
    building.road = static_cast<std::int16_t>(m_road);
    building.sect = static_cast<std::int16_t>(m_edge);
    // The sent edge is the starting value and stays when the front ray finds no road. A defense
    // gate skips the search and keeps the sent edge.
    if (m_type != BuildingType::kDefenseGate) {
        std::uint16_t edge = m_edge;
        Database::Vector2 point;
        if (DbAccessRoads::frontRayOnRoad(building, edge, point, kFrontMiddle)) {
            building.sect = static_cast<std::int16_t>(edge);
        }
    }
}

} // namespace Shared
