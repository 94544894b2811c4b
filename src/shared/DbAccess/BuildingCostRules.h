#pragma once
// What the town, guild and building rules ask of the construction-cost rules. The program hands
// in buildingCostRules(rules); tests hand in a small double.
#include <cstdint>
#include <memory>

namespace Database {
class Building;
class Office;
class Town;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

class BuildingCostRules {
public:
    virtual ~BuildingCostRules() = default;

    // A new building of the type in the town; -1 when none can be built.
    virtual std::int32_t buildingCost(std::uint32_t type, const Database::Town& town) const = 0;
    // The upgrade of building type 24, 25 or 39 in the town; 0 for other types.
    virtual std::int32_t upgradeBuildingCost(std::uint32_t type, const Database::Town& town) const = 0;
    // The office's buildings producing the good (20: all), from its slots' worker maxima.
    virtual std::uint32_t officeBuildingCount(const Database::Office& office, std::uint32_t good) const = 0;
    // Workplaces of the office's active buildings of the production type, at most cap.
    virtual std::uint32_t buildingWorkplaces(const Database::Office& office, std::uint32_t type,
                                             std::uint32_t cap) const = 0;
    // Buildings reached through the link slots, the building with them (at most 8).
    virtual std::uint32_t countDistinctLinks(const Database::Building& building) const = 0;
};

// The construction-cost rules of the rule tables, priced at the world's difficulty; they read the
// tables as long as they live.
std::unique_ptr<const BuildingCostRules> buildingCostRules(const DataMgr& rules);

} // namespace Shared::DbAccess
