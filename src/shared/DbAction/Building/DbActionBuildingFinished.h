/*
 * Declares the action that closes a construction site. Building and town are carried as fields of
 * their own, so apply does not look them up through the site. Execute only forwards to apply,
 * which can also be called without a context.
 */
#pragma once
#include "core/RefPtr.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "shared/DbAction/FieldAction.h"

#include <cstdint>

namespace Shared {

// A construction or repair finished: the site is released and loses its id on both sides.
class DbActionBuildingFinished : public FieldAction<DbActionBuildingFinished> {
public:
    static constexpr Sv2ClActionType kType = Sv2ClActionType::BuildingFinished;

    DbActionBuildingFinished() = default;
    DbActionBuildingFinished(Database::BuildingConstruction* construction, Database::Building* building,
                             Database::Town* town, std::int32_t time, std::uint8_t byte);

    template <class Self, class V>
    static void fields(Self& self, V& v)
    {
        // The site alone goes through gone; building and town live on and travel by plain id.
        v.gone(self.m_construction);
        v.id(self.m_building);
        v.id(self.m_town);
        v.field(self.m_time, self.m_byte);
    }

    void apply();
    void execute(ActionContext&) override { apply(); }

    Database::BuildingConstruction* construction() const { return m_construction.get(); }
    Database::Building* building() const { return m_building.get(); }
    Database::Town* town() const { return m_town.get(); }
    std::uint8_t kindByte() const { return m_byte; }

private:
    Core::RefPtr<Database::BuildingConstruction> m_construction;
    Core::RefPtr<Database::Building> m_building;
    Core::RefPtr<Database::Town> m_town;
    // Only the bits above the lowest two reach the building.
    std::int32_t m_time = 0;
    // Travels with the action and is given out by kindByte; apply does not read it.
    std::uint8_t m_byte = 0;
};

} // namespace Shared
