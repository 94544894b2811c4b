#pragma once
// What a town still needs for its next level, what its people consume and produce, what a poor
// relief takes, what an office's houses and depots bring and cost, how well the town is covered
// against fire and how its citizens take a tax rate. Server rules and town-hall screens ask the
// same questions of their own copy of the world; nothing here changes it.
#include "database/GameNumbers.h"
#include "shared/DbAccess/BuildingCostRules.h"

#include <array>
#include <cstdint>

namespace Database {
class Office;
class TradeContainer;
class Town;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Shared::DbAccess {

// The town upgrade steps of the rule tables, per level 0 to 2.
struct TownUpgradeSteps {
    std::array<std::uint32_t, 3> citizens = {};
    std::array<std::uint8_t, 3> factor10 = {}; // the cost factor times 10
};

constexpr std::uint8_t kNoBuilding = Database::BuildingType::kNone;

// The lowest predefined building type (23 to 33) that the next level asks for and the town
// lacks finished; 50 for none, and always from level 2 on.
std::uint8_t missingLevelBuilding(const DataMgr& rules, const Database::Town& town);
// How far the town has come towards its next level, 0 to 50: the share of the predefined buildings
// the next level asks for that stand finished; 50 when it asks for none (always from level 2 on).
std::uint32_t townExpansionProgress(const DataMgr& rules, const Database::Town& town);
std::uint32_t citizensForNextLevel(const Database::Town& town, const TownUpgradeSteps& steps);
// With the steps of the rule tables ("/ini/research.ini").
TownUpgradeSteps townUpgradeSteps(const DataMgr& rules);
std::uint32_t citizensForNextLevel(const DataMgr& rules, const Database::Town& town);

struct UpgradeCheck {
    bool affordable = false;
    std::int32_t cost = 0;
};
// The church's next stage must suit the town's level and its church be ready for it.
UpgradeCheck canUpgradeChurch(const Database::Town& town, const BuildingCostRules& costs);
// An event of kind 5 is among the town's location events.
bool hasEntryOfKind5(const Database::Town& town);

// One good of the town's overview, in barrels.
struct TownGoodsFigure {
    std::uint8_t good = 0;
    std::uint32_t now = 0;  // at the present workers
    std::uint32_t full = 0; // with every workplace taken
    std::uint8_t flag = 0;  // demand: raised by a disaster; supply: lowered by a battle or the town's status

    bool operator==(const TownGoodsFigure&) const = default;
};
using TownGoodsList = std::array<TownGoodsFigure, Database::kGoodCount>;
constexpr std::uint8_t kRaisedByDisaster = 1;
constexpr std::uint8_t kLowered = 2;

// What the citizens and the town's workshops use.
TownGoodsList townGoodsDemand(const DataMgr& rules, const Database::Town& town, const BuildingCostRules& costs);
// What the town's workshops make.
TownGoodsList townGoodsSupply(const DataMgr& rules, const Database::Town& town, const BuildingCostRules& costs);

struct ReliefGoods {
    std::uint8_t good = Database::kNoGood;
    std::uint32_t amount = 0; // barrels

    bool operator==(const ReliefGoods&) const = default;
};
// Step 0 to 2 of a relief of kind 0, step 0 to 3 of kind 1; no good for any other.
ReliefGoods poorReliefGoods(const DataMgr& rules, std::uint32_t step, const Database::TradeContainer& market,
                            std::uint32_t kind);
// 0 no relief, 1 and 2 under way, 3 over or unanswered.
std::uint32_t poorReliefState(const Database::Town& town);

struct RentAndUpkeep {
    std::int32_t rent = 0;
    std::int32_t upkeep = 0;

    bool operator==(const RentAndUpkeep&) const = default;
};
RentAndUpkeep houseRentAndUpkeep(const DataMgr& rules, const Database::Office& office);
std::int32_t depotBaseCost(const DataMgr& rules, const Database::Office& office);

struct DepotGuards {
    std::uint32_t depots = 0; // finished depots
    std::uint32_t level = 0;  // 0 too few guards, 1 enough, 2 more than enough

    bool operator==(const DepotGuards&) const = default;
};
DepotGuards depotGuardLevel(const Database::Office& office);

// Percent of the citizens that the fire protection covers; 0 without a town or market.
std::uint32_t fireCoverage(const Database::Town* town);
// 0 gladly borne to 3 hardly borne ("ID_GUI_TOWNHALL_TAXRATE_FEEDBACK_%u").
std::uint32_t taxRateFeedback(const Database::Town* town, std::uint32_t taxRate);
bool townHousingShort(const DataMgr& rules, const Database::Town& town);

} // namespace Shared::DbAccess
