#pragma once
#include "core/RefPtr.h"
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Office.h"
#include "database/Pose.h"
#include "database/Town.h"
#include "shared/DbAction/ActionBase.h"

#include <array>

namespace Shared {

// A new building of a town, linked into its row and to the road it faces.
// new Building; id Town; id Office; new BuildingConstruction (0 none); pose x, y, heading f32;
// type u8; twice: first slot u8 [below 3: second slot u8; ref Building]; road u16; edge u16;
// value s32
class DbActionTownCreateBuilding : public Sv2ClAction {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::TownCreateBuilding;
    static constexpr std::uint8_t kNoSlot = 3;

    struct Neighbour {
        Core::RefPtr<Database::Building> building;
        std::uint8_t slotOfNew = kNoSlot; // the neighbour's link that takes the new building
        std::uint8_t slotOfNeighbour = kNoSlot; // the new building's link that takes the neighbour
    };

    DbActionTownCreateBuilding();
    DbActionTownCreateBuilding(Database::Town* town, Database::Office* office, bool underConstruction,
                               const Database::Pose& pose, std::uint8_t type, std::uint16_t road, std::uint16_t edge,
                               std::int32_t value);

    void setNeighbour(std::size_t k, Database::Building* building, std::uint8_t slotOfNew, std::uint8_t slotOfNeighbour);

    bool executeAtOnce() const override { return true; }
    void execute(ActionContext& context) override;
    void write(Translation& translation, ActionWriter& out) const override;
    void read(Translation& translation, ActionReader& in) override;

    Database::Building* building() const { return m_building.get(); }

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
