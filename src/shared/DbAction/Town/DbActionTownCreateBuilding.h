#pragma once
#include "core/RefPtr.h"
#include "database/Geometry/Pose.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/FieldAction.h"

#include <array>
#include <cstdint>

namespace Shared {

// A new building of a town, linked into its row and to the road it faces.
class DbActionTownCreateBuilding : public FieldAction<DbActionTownCreateBuilding> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateBuilding;
    static constexpr bool kExecuteAtOnce = true;
    static constexpr std::uint8_t kNoSlot = 3;

    struct Neighbour {
        Core::RefPtr<Database::Building> building;
        std::uint8_t slotOfNew = kNoSlot; // the neighbour's link that takes the new building
        std::uint8_t slotOfNeighbour = kNoSlot; // the new building's link that takes the neighbour

        template <class Self, class V>
        static void fields(Self& self, V& v)
        {
            v.field(self.slotOfNew);
            if (self.slotOfNew < kNoSlot) {
                v.field(self.slotOfNeighbour);
                v.ref(self.building);
            }
        }
    };

    DbActionTownCreateBuilding() = default;
    DbActionTownCreateBuilding(Database::Town* town, Database::Office* office, bool underConstruction,
                               const Database::Pose& pose, std::uint8_t type, std::uint16_t road, std::uint16_t edge,
                               std::int32_t value);

    // A first slot of 3 or more leaves entry k without a neighbour, as the clients read it.
    void setNeighbour(std::size_t k, Database::Building* building, std::uint8_t slotOfNew, std::uint8_t slotOfNeighbour);
    // The place of the new building and the road and edge it faces.
    void setSite(const Database::Pose& pose, std::uint16_t road, std::uint16_t edge);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        v.createdOrNone(self.m_building);
        v.id(self.m_town);
        v.id(self.m_office);
        v.createdOrNone(self.m_construction);
        v.field(self.m_pose.x, self.m_pose.y, self.m_pose.heading);
        v.field(self.m_type, self.m_neighbours[0], self.m_neighbours[1]);
        v.field(self.m_road, self.m_edge, self.m_value);
    }

    void execute(ActionContext& context) override;

    Database::Building* building() const { return m_building.get(); }
    Database::Town* town() const { return m_town.get(); }
    const Database::Pose& pose() const { return m_pose; }
    std::uint8_t type() const { return m_type; }
    std::uint16_t road() const { return m_road; }
    std::uint16_t edge() const { return m_edge; }
    // k is 0 or 1.
    const Neighbour& neighbour(std::size_t k) const { return m_neighbours[k]; }

    Database::Office* office() const { return m_office.get(); }
    Database::BuildingConstruction* construction() const { return m_construction.get(); }

private:
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::Office> m_office;
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Database::Pose m_pose;
    std::uint8_t m_type = Database::Building::kNoType;
    std::array<Neighbour, 2> m_neighbours;
    std::uint16_t m_road = 0xFFFF;
    std::uint16_t m_edge = 0xFFFF;
    std::int32_t m_value = 0;
};

} // namespace Shared
