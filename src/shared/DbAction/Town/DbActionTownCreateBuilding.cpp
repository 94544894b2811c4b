#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"

#include "shared/Data/Files/TradeSystemData.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Town/RuleTablesAccess.h"
#include "shared/Roads/RoadQueries.h"

namespace Shared {

namespace {

constexpr std::uint8_t kLastProduction = 18;
constexpr std::uint8_t kGateBuilding = 41;
constexpr std::uint8_t kFarmFlag = 0x1;
// A farm standing alone starts at upgrade level 1.
constexpr std::uint8_t kLoneFarmLevel = 1;
constexpr std::uint16_t kFrontMiddle = 255;

} // namespace

DbActionTownCreateBuilding::DbActionTownCreateBuilding() : Sv2ClAction(kType) {}

DbActionTownCreateBuilding::DbActionTownCreateBuilding(Database::Town* town, Database::Office* office,
                                                       bool underConstruction, const Database::Pose& pose,
                                                       std::uint8_t type, std::uint16_t road, std::uint16_t edge,
                                                       std::int32_t value)
    : Sv2ClAction(kType), m_building(Core::makeRef<Database::Building>()), m_town(town), m_office(office),
      m_construction(underConstruction ? Database::BuildingConstruction::create() : nullptr), m_pose(pose),
      m_type(type), m_road(road), m_edge(edge), m_value(value)
{
}

void DbActionTownCreateBuilding::setNeighbour(std::size_t k, Database::Building* building, std::uint8_t slotOfNew,
                                              std::uint8_t slotOfNeighbour)
{
    if (k < m_neighbours.size()) {
        m_neighbours[k] = {building, slotOfNew, slotOfNeighbour};
    }
}

void DbActionTownCreateBuilding::execute(ActionContext&)
{
    if (!m_building || !m_town) {
        return;
    }
    Database::Building& building = *m_building;
    building.initialize(m_town.get(), m_office.get(), m_construction.get(), m_pose, m_type,
                        static_cast<std::uint32_t>(m_value));
    if (m_construction) {
        m_construction->building = m_building;
        m_construction->town = m_town;
        Database::appendUnique(m_town->constructions, m_construction.get());
    }
    if (m_office) {
        m_office->buildings.emplace_back(m_building.get());
    }
    m_town->addBuilding(m_building.get());
    building.onStreet = m_town->map.hitsStreet(building.plot) ? 1 : 0;
    building.markChanged(Database::Building::kOnStreetChanged);
    bool neighboured = false;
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
    if (m_type <= kLastProduction && !neighboured && (tradeTables().goodsFlags[m_type] & kFarmFlag) != 0) {
        building.setState(kLoneFarmLevel);
    }
    building.road = static_cast<std::int16_t>(m_road);
    building.sect = static_cast<std::int16_t>(m_edge);
    if (m_type != kGateBuilding) {
        std::uint16_t edge = m_edge;
        Database::Vector2 point;
        if (DbAccessRoads::frontRayOnRoad(building, edge, point, kFrontMiddle)) {
            building.sect = static_cast<std::int16_t>(edge);
        }
    }
}

void DbActionTownCreateBuilding::write(Translation& translation, ActionWriter& out) const
{
    if (m_building) {
        out.created(translation, *m_building);
    } else {
        out.u32(0);
    }
    out.id(m_town.get());
    out.id(m_office.get());
    if (m_construction) {
        out.created(translation, *m_construction);
    } else {
        out.u32(0);
    }
    out.f32(m_pose.x);
    out.f32(m_pose.y);
    out.f32(m_pose.heading);
    out.u8(m_type);
    for (const Neighbour& n : m_neighbours) {
        out.u8(n.slotOfNew);
        if (n.slotOfNew < kNoSlot) {
            out.u8(n.slotOfNeighbour);
            out.ref(translation, n.building.get());
        }
    }
    out.u16(m_road);
    out.u16(m_edge);
    out.s32(m_value);
}

void DbActionTownCreateBuilding::read(Translation& translation, ActionReader& in)
{
    in.createdOrNone(translation, m_building);
    in.id(translation, m_town);
    in.id(translation, m_office);
    in.createdOrNone(translation, m_construction);
    m_pose.x = in.f32();
    m_pose.y = in.f32();
    m_pose.heading = in.f32();
    m_type = in.u8();
    for (Neighbour& n : m_neighbours) {
        n.slotOfNew = in.u8();
        if (n.slotOfNew < kNoSlot) {
            n.slotOfNeighbour = in.u8();
            in.ref(translation, n.building);
        } else {
            n.slotOfNeighbour = kNoSlot;
            n.building = nullptr;
        }
    }
    m_road = in.u16();
    m_edge = in.u16();
    m_value = in.s32();
}

} // namespace Shared
