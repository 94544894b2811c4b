/*
 * Puts the free building-cost functions behind the BuildingCostRules interface, bound to one set
 * of rule tables. Callers get the object from the factory at the end and pass only the town,
 * office or building in question. Most calls are handed straight on; the workplace count is worked
 * out here from the office's building list.
 */
#include "shared/DbAccess/BuildingCostRules.h"

#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"

namespace Shared::DbAccess {

namespace BuildingType = Database::BuildingType;

namespace {


class TableBuildingCosts final : public BuildingCostRules {
public:
    explicit TableBuildingCosts(const DataMgr& rules)
        : m_rules(rules)
    {
    }

    std::int32_t buildingCost(std::uint32_t type, const Database::Town& town) const override
    {
        // The qualification is needed: inside the class the bare name finds the member, which
        // hides the free function.
        return DbAccess::buildingCost(m_rules, type, town);
    }
    std::int32_t upgradeBuildingCost(std::uint32_t type, const Database::Town& town) const override
    {
        return DbAccess::upgradeBuildingCost(m_rules, type, town);
    }
    std::uint32_t officeBuildingCount(const Database::Office& office, std::uint32_t good) const override
    {
        return DbAccess::officeBuildingCount(m_rules, office, good);
    }
    // The office's finished buildings of the production type (any other type counts type 50)
    // times the workers one of them takes, at most cap.
    std::uint32_t buildingWorkplaces(const Database::Office& office, std::uint32_t type,
                                     std::uint32_t cap) const override
    {
        const std::uint32_t counted = type < BuildingType::kProductionCount ? type : Database::Building::kNoType;
        // Types outside the production range get 0 workers per building, so their result is 0
        // however many buildings match.
        const std::uint32_t perBuilding =
            type < BuildingType::kProductionCount ? m_rules.tradeSystem.workersPerBuilding[type] : 0;
        std::uint32_t buildings = 0;
        for (const auto& building : office.buildings) {
            // A building counts as finished when it has no construction record or when that
            // record's counter has reached 0.
            if (building && building->type == counted &&
                (!building->construction || building->construction->counter() == 0)) {
                ++buildings;
            }
        }
        const std::uint32_t workplaces = buildings * perBuilding;
        // Three finished buildings of 20 workers give 60, which a cap of 50 cuts to 50.
        return workplaces < cap ? workplaces : cap;
    }
    std::uint32_t countDistinctLinks(const Database::Building& building) const override
    {
        return DbAccess::countDistinctLinks(building);
    }

private:
    // Held by reference: the tables must outlive this object, and changes to them show in the next
    // call.
    const DataMgr& m_rules;
};

} // namespace

std::unique_ptr<const BuildingCostRules> buildingCostRules(const DataMgr& rules)
{
    return std::make_unique<const TableBuildingCosts>(rules);
}

} // namespace Shared::DbAccess
