/*
 * Declares the action that starts a rebuild. The constructor makes the new site, fields carries it
 * with the building and the two variant bytes, and execute forwards to apply, which sets the
 * links.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A building rebuilt: a new construction site. The variant bytes choose the costs on the server.
class DbActionBuildingRebuild : public FieldAction<DbActionBuildingRebuild> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingRebuild;

    DbActionBuildingRebuild() = default;
    DbActionBuildingRebuild(Database::Building* building, std::uint8_t variantFlag, std::uint8_t variant);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The site must be sent as a created record, since the other side has none for it yet; the
        // building is already known there and goes by id.
        v.createdOrNone(self.m_construction);
        v.id(self.m_building);
        v.field(self.m_variantFlag, self.m_variant);
    }

    void apply();
    void execute(ActionContext&) override { apply(); }

    Database::BuildingConstruction* construction() const { return m_construction.get(); }

    Database::Building* building() const { return m_building.get(); }

private:
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Core::RefPtr<Database::Building> m_building;
    std::uint8_t m_variantFlag = 0;
    std::uint8_t m_variant = 0;
};

} // namespace Shared
